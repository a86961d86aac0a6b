// Who is logged in where, in PostgreSQL: one row per account naming its node, and one row
// per node with a heartbeat renewed every second. A node whose heartbeat is 5 s old is
// taken for dead, and its players may log in elsewhere.
#include <pqxx/pqxx>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "storage_url.h"

namespace gd::server {
namespace {

// Pasted into the SQL of the constructor, claim and holdRegistration, so all three judge a node
// alive by one limit. Ages are measured by the database's now(), so the nodes' clocks need not
// agree.
constexpr const char* kStale = "interval '5 seconds'";

// Each method is one run() call, so its statements commit together or not at all. Presence rows
// carry this node's name and epoch; release, heartbeat and the destructor compare both, so a
// process replaced under the same name no longer matches anything.
class PgDirectory final : public Directory {
public:
    PgDirectory(const PgTarget& target, const std::string& password, std::string node)
        : conninfo_(connectionString(target, password)), where_(describe(target)), node_(std::move(node)) {
        // FOR UPDATE keeps an existing node row locked until the commit, so a second process
        // starting under this name waits and then sees the renewed heartbeat.
        run([&](pqxx::work& w) {
            auto r = w.exec_params(std::string("SELECT heartbeat > now() - ") + kStale + ", epoch FROM nodes "
                                   "WHERE name=$1 FOR UPDATE",
                                   node_);
            if (!r.empty() && r[0][0].as<bool>())
                throw std::runtime_error("--node-name: a live node named " + node_ +
                                         " already serves this installation");
            // An epoch of 4 becomes 5, and a process still running with 4 then renews and releases
            // nothing. A name without a row starts at 1.
            epoch_ = r.empty() ? 1 : r[0][1].as<std::int64_t>() + 1;
            w.exec_params("INSERT INTO nodes(name,heartbeat,epoch) VALUES($1,now(),$2) "
                          "ON CONFLICT(name) DO UPDATE SET heartbeat=now(), epoch=excluded.epoch",
                          node_, epoch_);
            // Players of an earlier run of this node left with its process.
            w.exec_params("DELETE FROM presence WHERE node=$1", node_);
        });
    }
    // The epoch in both conditions keeps a late shutdown from deleting the rows of a newer process
    // with this name.
    ~PgDirectory() override {
        try {
            run([&](pqxx::work& w) {
                w.exec_params("DELETE FROM presence WHERE node=$1 AND epoch=$2", node_, epoch_);
                w.exec_params("DELETE FROM nodes WHERE name=$1 AND epoch=$2", node_, epoch_);
            });
        } catch (...) {
            // the rows go stale by themselves
        }
    }

    bool claim(std::int64_t account, bool& tookOver) override {
        tookOver = false;
        return run([&](pqxx::work& w) {
            if (!w.exec_params("INSERT INTO presence(account,node,epoch) VALUES($1,$2,$3) "
                               "ON CONFLICT DO NOTHING RETURNING account",
                               account, node_, epoch_)
                     .empty())
                return true;
            // A holder without a nodes row has a NULL heartbeat, which COALESCE turns into false,
            // so it counts as stale. A heartbeat 3 s old refuses the claim, one 6 s old lets it
            // through. OF p is needed because PostgreSQL rejects a row lock on the nullable side
            // of an outer join.
            auto r = w.exec_params(std::string("SELECT p.node, COALESCE(n.heartbeat > now() - ") + kStale +
                                       ", false) FROM presence p LEFT JOIN nodes n ON n.name=p.node "
                                       "WHERE p.account=$1 FOR UPDATE OF p",
                                   account);
            if (r.empty()) return false;   // released and taken again meanwhile: try later
            // A row under this node's own name is rewritten even while the heartbeat is fresh, and
            // tookOver stays false because there is no other node to tell.
            bool ours = r[0][0].as<std::string>() == node_;
            if (!ours && r[0][1].as<bool>()) return false;
            w.exec_params("UPDATE presence SET node=$2, epoch=$3, since=now() WHERE account=$1", account, node_,
                          epoch_);
            tookOver = !ours;
            return true;
        });
    }

    // Deletes nothing once another node has taken the account over, so a late release cannot free
    // that node's claim.
    void release(std::int64_t account) override {
        run([&](pqxx::work& w) {
            w.exec_params("DELETE FROM presence WHERE account=$1 AND node=$2 AND epoch=$3", account, node_, epoch_);
        });
    }

    bool attempt(const std::string& key, int perMinute) override {
        return run([&](pqxx::work& w) {
            // Attempts at once on several nodes take turns, so they cannot all pass the count.
            w.exec_params("SELECT pg_advisory_xact_lock(hashtext($1))", key);
            // A statement of its own after the lock: under the default isolation it gets a fresh
            // snapshot and sees attempts committed while this call waited. With perMinute 3,
            // counts of 0, 1 and 2 pass and 3 is refused.
            auto n = w.exec_params("SELECT COUNT(*) FROM login_failures WHERE key=$1 AND at > now() - interval '1 minute'",
                                   key)[0][0]
                         .as<int>();
            if (n >= perMinute) return false;
            // now() stands still at the start of the transaction, possibly before the wait for the
            // lock. clock_timestamp() gives the time of the insert itself, by which undoAttempt
            // finds the newest row.
            w.exec_params("INSERT INTO login_failures(key, at) VALUES($1, clock_timestamp())", key);
            return true;
        });
    }
    void undoAttempt(const std::string& key) override {
        run([&](pqxx::work& w) {
            w.exec_params("DELETE FROM login_failures WHERE ctid = (SELECT ctid FROM login_failures WHERE key=$1 "
                          "ORDER BY at DESC LIMIT 1)",
                          key);
        });
    }

    std::optional<std::int64_t> holdRegistration(const std::string& address, int max) override {
        return run([&](pqxx::work& w) -> std::optional<std::int64_t> {
            // The prefix gives registrations a lock key apart from that of login attempts. Calls
            // for one address queue here, so two of them cannot both take the last place.
            w.exec_params("SELECT pg_advisory_xact_lock(hashtext('registration ' || $1))", address);
            auto n = w.exec_params(std::string("SELECT (SELECT COUNT(*) FROM accounts WHERE address=$1) + "
                                               "(SELECT COUNT(*) FROM registration_holds h JOIN nodes n ON n.name=h.node "
                                               "WHERE h.address=$1 AND n.heartbeat > now() - ") +
                                       kStale + ")",
                                   address)[0][0]
                         .as<long long>();
            // With max 3, two accounts and one hold on a live node make 3 and give nothing; one
            // account and one hold leave room.
            if (n >= max) return std::nullopt;
            return w.exec_params("INSERT INTO registration_holds(address,node) VALUES($1,$2) RETURNING id", address,
                                 node_)[0][0]
                .as<std::int64_t>();
        });
    }
    void releaseRegistration(std::int64_t hold) override {
        run([&](pqxx::work& w) { w.exec_params("DELETE FROM registration_holds WHERE id=$1", hold); });
    }

    std::vector<std::int64_t> heartbeat(const std::vector<std::int64_t>& mine) override {
        // Builds a PostgreSQL array literal such as {7,12}. With no players it is {}, and the
        // presence delete below then clears all rows of this run.
        std::string ids = "{";
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (i) ids += ',';
            ids += std::to_string(mine[i]);
        }
        ids += '}';
        return run([&](pqxx::work& w) {
            w.exec_params("UPDATE nodes SET heartbeat=now() WHERE name=$1 AND epoch=$2", node_, epoch_);
            w.exec("DELETE FROM login_failures WHERE at < now() - interval '1 minute'");
            // A hold whose release was lost; no hash takes this long.
            w.exec("DELETE FROM registration_holds WHERE at < now() - interval '10 minutes'");
            // A release that failed while the database was away is made good here.
            w.exec_params("DELETE FROM presence WHERE node=$1 AND epoch=$2 AND NOT account = ANY($3::bigint[])", node_,
                          epoch_, ids);
            std::vector<std::int64_t> lost;
            if (mine.empty()) return lost;
            for (const auto& row : w.exec_params("SELECT a FROM unnest($1::bigint[]) AS a WHERE NOT EXISTS "
                                                 "(SELECT 1 FROM presence p WHERE p.account=a AND p.node=$2 "
                                                 "AND p.epoch=$3)",
                                                 ids, node_, epoch_))
                lost.push_back(row[0].as<std::int64_t>());
            return lost;
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    // One transaction per call on the directory's own connection, reopened with back-off
    // (0.1 s doubling to 5 s) when lost.
    template <class F>
    std::invoke_result_t<F, pqxx::work&> run(F&& f) {
        // Held for the whole transaction, since the connection carries one at a time. It is not
        // recursive, so f must not call another method of this class.
        std::lock_guard lock(mutex_);
        if (!conn_ || !conn_->is_open()) {
            // Until retryAt_ calls fail at once instead of each waiting on a connection attempt.
            if (Clock::now() < retryAt_) throw std::runtime_error("the database is unavailable (reconnecting)");
            try {
                conn_ = std::make_unique<pqxx::connection>(conninfo_);
                backoff_ = std::chrono::milliseconds(100);
            } catch (const std::exception& ex) {
                lose();
                throw std::runtime_error("cannot connect to the database " + where_ + ": " + ex.what());
            }
        }
        try {
            pqxx::work w(*conn_);
            if constexpr (std::is_void_v<decltype(f(w))>) {
                f(w);
                w.commit();
            } else {
                auto result = f(w);
                w.commit();
                return result;
            }
        } catch (const pqxx::broken_connection&) {
            lose();
            throw std::runtime_error("the database connection was lost");
        } catch (const pqxx::in_doubt_error&) {
            // Here the server may or may not have committed. pqxx does not derive this error from
            // broken_connection, so it needs its own handler.
            lose();
            throw std::runtime_error("the database connection was lost during a commit");
        }
    }
    void lose() {
        conn_.reset();
        // The wait is set before the doubling: 0.1, 0.2, 0.4 s and so on, with 3.2 s followed by
        // 5. A successful connect sets it back to 0.1.
        retryAt_ = Clock::now() + backoff_;
        backoff_ = std::min<Clock::duration>(backoff_ * 2, std::chrono::seconds(5));
    }

    std::string conninfo_, where_, node_;
    std::int64_t epoch_ = 0;
    std::mutex mutex_;
    std::unique_ptr<pqxx::connection> conn_;
    Clock::time_point retryAt_{};
    Clock::duration backoff_ = std::chrono::milliseconds(100);
};

}  // namespace

std::unique_ptr<Directory> openPgDirectory(const PgTarget& target, const std::string& password,
                                           const std::string& node) {
    if (node.empty()) throw std::runtime_error("--node-name: a node of a PostgreSQL installation needs a name");
    return std::make_unique<PgDirectory>(target, password, node);
}

}  // namespace gd::server
