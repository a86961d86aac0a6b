// Bans and unbans from players: a player may ban only themself, an admin anyone. Bans
// written by another process (the operator command) reach the players online through the
// ban sequence, read every second.
#include <cmath>

#include "messages.h"
#include "operator.h"
#include "server_impl.h"

namespace gd::server {

double daysLeft(const Ban& ban) {
    double days = (ban.untilUnix - nowUnix()) / 86400.0;
    return std::isfinite(days) ? std::clamp(days, 0.0, ops::kMaxBanDays) : ops::kMaxBanDays;
}

void Server::Impl::dropBanned(std::int64_t account, const std::string& reason, double days) {
    Client* player = registry.player(account);
    if (!player) return;
    Client& t = *player;
    deliver(Audience::connection(t.conn), frame(encode(service::BannedEvent{reason, days})));
    logout(t);
    closeAfterFlush(t);
}

void Server::Impl::pollBans() {
    for (const auto& e : storage->banEventsAfter(banSequence)) {
        banSequence = e.seq;
        if (!registry.isOnline(e.account) || !storage->activeBan(e.account, nowUnix())) continue;
        log("ban of account " + std::to_string(e.account) + " from the operator reaches it online");
        dropBanned(e.account, std::string(service::cutUtf8(e.ban.reason, 256)), daysLeft(e.ban));
    }
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::BanMsg& m) {
    auto target = m.player;
    if (target != c.account && !c.admin) return error(c, id, "denied", "admin rights needed");
    if (!storage->accountById(target)) return error(c, id, "no_player", "no such player");
    // Cut on a character boundary: the reason comes back as JSON at the next login.
    std::string reason(service::cutUtf8(m.reason, 256));
    double days = std::clamp(m.days, 0.0, ops::kMaxBanDays);
    storage->ban(target, reason, nowUnix() + days * 86400.0);
    storage->revokeTokens(target);
    log("ban of account " + std::to_string(target) + " by " + c.name + " for " + std::to_string(days) + " days");
    reply(c, id, {{"ok", true}});
    dropBanned(target, reason, days);
    publishKick(target, reason, days);   // whichever node holds them
}

void Server::Impl::on(Client& c, std::optional<std::int64_t> id, service::UnbanMsg& m) {
    if (!c.admin) return error(c, id, "denied", "admin rights needed");
    auto acct = storage->accountByName(m.name);
    if (!acct) return error(c, id, "no_player", "no such player");
    storage->unban(acct->id);
    log("unban of " + acct->name + " by " + c.name);
    reply(c, id, {{"ok", true}});
}

}  // namespace gd::server
