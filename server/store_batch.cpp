// Player-store and highscore writes, committed together once per tick in one
// transaction and acknowledged only after the commit; the game store, polled.
#include "messages.h"
#include "server_impl.h"

namespace gd::server {

bool Server::Impl::isOperatorKey(const std::string& sec, const std::string& key) const {
    // Both sides are folded, so a different spelling in capitals does not get past the operator's
    // list.
    std::string s = service::lowerAscii(sec), k = service::lowerAscii(key);
    for (const auto& [osec, okey] : cfg.operatorKeys)
        if (service::lowerAscii(osec) == s && service::lowerAscii(okey) == k) return true;
    return false;
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::StoreWriteMsg& m) {
    store(c, id, StoreWrite{c.account, std::move(m.section), std::move(m.key), std::move(m.value)});
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::StoreDeleteMsg& m) {
    store(c, id, StoreWrite{c.account, std::move(m.section), std::move(m.key), std::nullopt});
}

// Only queues the write; the reply with this id is sent by commitWrites, while a denied key is
// answered at once.
void Server::Impl::store(Client& c, std::optional<std::int64_t> id, StoreWrite w) {
    if (isOperatorKey(w.section, w.key)) return error(c, id, "denied", "this key is set by the operator only");
    writes.push_back({c.conn, id, std::move(w), std::nullopt});
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::HighscoreSetMsg& m) {
    auto wanted = m.list;
    // Clamping before the cast keeps a large number from wrapping onto a real list: 4294967297
    // would become 1, but is clamped to 1073741824, differs from wanted and is refused.
    int list = static_cast<int>(std::clamp<std::int64_t>(wanted, -1, 1 << 30));
    if (wanted != list || std::find(lists.begin(), lists.end(), list) == lists.end())
        return error(c, id, "no_list", "no such highscore list");
    writes.push_back({c.conn, id, std::nullopt, ScoreWrite{list, c.account, m.value}});
}

void Server::Impl::commitWrites() {
    if (writes.empty()) return;
    std::vector<PendingWrite> batch;
    // Empties the queue before the commit, so a failed batch is reported to its clients and not
    // tried again.
    batch.swap(writes);
    std::vector<StoreWrite> sw;
    std::vector<ScoreWrite> sc;
    for (auto& p : batch) {
        if (p.write) sw.push_back(*p.write);
        if (p.score) sc.push_back(*p.score);
    }
    bool ok = true;
    try {
        storage->apply(sw, sc);
    } catch (const std::exception& ex) {
        ok = false;
        log(std::string("storage write failed: ") + ex.what());
    }
    for (auto& p : batch) {
        // Looked up by connection id because the client may have left since queueing. Its write is
        // still saved; only the reply is dropped.
        Client* c = find(p.conn);
        if (!c) continue;
        if (ok) reply(*c, p.reqId, {{"ok", true}});
        else error(*c, p.reqId, "storage", "not saved");
    }
}

void Server::Impl::pollGameStore() {
    std::vector<service::StoreItem> items;
    for (auto& e : storage->gameStore()) items.push_back({std::move(e.section), std::move(e.key), std::move(e.value)});
    // Encoded before items is moved into the event below.
    json gs = service::encodeStore(items);
    // Refreshed before the early return, since lists can change while the store does not, and
    // highscore writes are checked against them.
    lists = storage->highscoreLists();
    if (gs == gameStoreJson) return;
    gameStoreJson = gs;
    Frame f = frame(encode(service::GameStoreEvent{std::move(items)}));
    deliver(Audience::greeted(), f);
}

}  // namespace gd::server
