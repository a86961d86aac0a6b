// Feeds arbitrary client frames, one per line, through the decoder into the server's
// message handlers for a logged-in player with a neighbour in the same room, then
// commits the store batch and sends: whatever arrives, nothing may throw or crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server_impl.h"

namespace {

using namespace gd::server;

struct NullLink : Link {
    void send(Frame) override {}
    void close() override {}
};

Server::Impl& server() {
    static Server::Impl* s = [] {
        auto* impl = new Server::Impl;
        impl->cfg.quiet = true;
        impl->cfg.coalesceMicroseconds = 0;   // nothing runs the timers here; flush() is called directly
        impl->cfg.operatorKeys = {{"Basic Stat", "Team"}};
        impl->cfg.forbiddenWords = {"word"};
        impl->words = {"word"};
        impl->storage = openSqlite(":memory:");
        impl->bus = std::make_unique<LocalBus>();   // a node alone, as the server starts without --cluster
        impl->directory = std::make_unique<LocalDirectory>();
        impl->storage->createHighscoreList(1860);
        impl->lists = {1860};
        impl->book.sessions[1].type = gd::service::kSessionOverworld;
        impl->book.overworld = 1;
        impl->book.nextSession = 2;
        impl->live = true;
        for (const char* name : {"fuzzer", "neighbour"}) impl->storage->createAccount(name, "", "x", "fuzz");
        return impl;
    }();
    return *s;
}

void enter(Server::Impl& s, std::uint64_t conn, std::int64_t account, const char* name) {
    s.addConn(conn, std::make_shared<NullLink>(), "10.0.0." + std::to_string(conn));
    auto& c = s.registry.at(conn);
    c.hello = true;
    c.account = account;
    c.name = name;
    s.registry.setOnline(account, conn);
    s.joinSession(c, s.book.overworld);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Server::Impl& s = server();
    enter(s, 1, 1, "fuzzer");
    enter(s, 2, 2, "neighbour");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    gd::service::Limits limits;
    limits.maxMessageBytes = 4096;
    while (!input.empty()) {
        auto nl = input.find('\n');
        std::string_view frame = input.substr(0, nl);
        input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
        auto decoded = gd::service::decodeClientMessage(frame, limits);
        if (!s.registry.find(1)) break;   // a ban or a bad secret ends the connection
        s.guarded([&] {
            if (auto* d = std::get_if<gd::service::Decoded>(&decoded)) {
                if (d->type != gd::service::msg::Login && d->type != gd::service::msg::Register)   // these hash
                    s.onMessage(1, std::move(*d));
            } else {
                s.onDecodeError(1, std::get<gd::service::DecodeError>(decoded));
            }
        });
    }
    s.commitWrites();
    s.flush();
    s.ioc.restart();
    s.ioc.poll();   // the rooms' fan-out, which runs on this context when there are no socket threads
    s.removeConn(1);
    s.removeConn(2);
    s.flush();
    s.ioc.restart();
    s.ioc.poll();
    s.storage->unban(1);
    return 0;
}
