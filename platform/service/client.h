#pragma once
// The service client: protocol, socket thread and the caches behind the game's
// svc_ operations. Knows nothing of the engine; everything the network brings
// reaches the caller through step(), never inside the call that caused it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol.h"

namespace gd::service {

struct StoreItem;   // events.h
struct ValsEvent;   // events.h
struct Inbound;     // client_socket.h

struct Notification {
    enum class Kind { PeerMessage, SessionChange, ChatVerify, ConnectionLost, LoginFinished, RegisterFinished };
    Kind kind = Kind::PeerMessage;
    int message = 0;                 // peer-message number
    std::int64_t sender = 0;         // set by the server
    std::vector<Val> args;
    int code = 0;                    // login or registration result
    std::string text;                // login text, chat line, connection-lost reason
    double colour = 16777215;
};

struct OtherPlayer {
    std::int64_t id = 0;
    std::string name;
    std::int64_t admin = 0;
    std::unordered_map<std::string, Val> vals;
};

struct ChatLine {
    std::int64_t sender = 0;   // 0 for local lines
    std::string name;
    std::string text;
    double colour = 16777215;
};

struct Location {
    std::string countryName = "Unknown", countryCode = "XX", languages;
    double isoNumber = 0;
};

class Client {
public:
    struct Options {
        double heartbeatSeconds = 1.0;   // ping interval
        double deadAfterSeconds = 4.0;   // silence that counts as a lost connection
        bool verifyTls = true;
        std::string localAddress;        // connect from this address (tests of per-address rules)
        std::size_t chatLogLines = 100;
    };
    Client();
    explicit Client(Options options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // ---- connection ----
    void setVersion(int version) { version_ = version; }
    int version() const { return version_; }
    void setGameSecret(std::string secret) { secret_ = std::move(secret); }
    // The game-store key holding the newest client version, for updateCheck(); the game names it.
    void setUpdateKey(std::string section, std::string key);
    // "ws://host:port", "wss://host:port" or "host:port". Nothing when already connected or connecting.
    void connect(const std::string& url);
    void disconnect();
    bool isConnected() const { return connected_; }
    bool isConnecting() const { return connecting_; }
    bool isResponding() const;
    int ping() const { return pingMs_.load(); }
    int updateCheck() const;   // 1 newer client exists, 0 not, -1 not answered yet
    const Location& location() const { return location_; }

    // Applies everything received since the last call, sends the changed own values,
    // and returns what the game's hooks must hear, in order.
    std::vector<Notification> step();

    // ---- frame boundaries (headless runs) ----
    // Requests sent and not yet answered.
    int pendingRequests() const { return static_cast<int>(waiting_.size()); }
    // Waits until the answer of every pending request has arrived (or the line dropped);
    // false when `seconds` passed first. Nothing is applied: the next step() does that.
    bool waitForAnswers(double seconds);
    // From now on step() hands over only what arrived before the latest call of this,
    // in arrival order, so a frame sees what was there when it began.
    void latchArrivals();

    // ---- accounts ----
    int accountExists(const std::string& name);   // -1 while asking
    void setLoginUsername(std::string name) { loginName_ = std::move(name); }
    void setLoginPassword(std::string password) { loginPassword_ = std::move(password); }
    // Result arrives as LoginFinished. With no password set and a token from an earlier
    // login of the same name on this client, the login resumes with the token instead.
    void login();
    bool hasResumeToken() const { return !token_.empty(); }
    void registerAccount(const std::string& name, const std::string& email, const std::string& password,
                         const std::string& password2);   // result arrives as RegisterFinished
    bool isLoggedIn() const { return loggedIn_; }
    void logout();
    int loginCount() const { return loginCount_; }

    // ---- identity ----
    std::int64_t selfId() const { return selfId_; }
    const std::string& selfName() const { return selfName_; }
    std::int64_t selfAdminRights() const { return selfAdmin_; }
    std::int64_t otherAdminRights(std::int64_t id) const;

    // ---- synced values ----
    void selfSet(const std::string& key, const Val& value);   // only changes go out
    std::optional<Val> selfGet(const std::string& key) const;
    const std::unordered_map<std::string, Val>& selfValues() const { return selfVals_; }
    // Never-set keys read 0; "name" is the user name. The own id reads the own values.
    Val otherGet(std::int64_t id, const std::string& key) const;
    double otherGetReal(std::int64_t id, const std::string& key) const;
    std::string otherGetString(std::int64_t id, const std::string& key) const;
    int otherCount() const { return static_cast<int>(order_.size()); }
    std::int64_t otherFind(int index) const;             // -1 out of range
    std::int64_t otherFindByName(const std::string& name) const;   // case-insensitive, -1 absent
    const std::map<std::int64_t, OtherPlayer>& others() const { return others_; }

    // ---- peer messages ----
    void p2pSend(int message, std::int64_t target, std::vector<Val> args);

    // ---- sessions ----
    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    std::int64_t sessionId(int index) const;          // -1 out of range
    int sessionType(std::int64_t id) const;           // -1 unknown
    std::int64_t sessionCurrent() const { return session_; }   // -1 none
    void sessionCreate(int type);
    void sessionJoin(std::int64_t id);

    // ---- stores ----
    bool playerStoreExists(const std::string& section, const std::string& key) const;
    Val playerStoreRead(const std::string& section, const std::string& key) const;
    void playerStoreWrite(const std::string& section, const std::string& key, const Val& value);
    void playerStoreDelete(const std::string& section, const std::string& key);
    int unsavedWrites() const { return static_cast<int>(unsaved_); }   // store and highscore writes sent, not yet confirmed
    bool gameStoreExists(const std::string& section, const std::string& key) const;
    Val gameStoreRead(const std::string& section, const std::string& key) const;
    bool highscoreListExists(int list) const { return lists_.count(list) > 0; }
    void highscoreSet(int list, double value);

    // ---- moderation ----
    bool isBadWord(const std::string& text) const { return containsBadWord(text, words_); }
    void ban(std::int64_t player, const std::string& reason, double days);
    void unban(const std::string& name);

    // ---- chat ----
    void chatSend(const std::string& text, double colour);      // checked by the verify hook first
    void chatSendNow(const std::string& text, double colour);   // after the check
    void chatLocal(const std::string& text, double colour);
    const std::deque<ChatLine>& chatLog() const { return chatLog_; }

    // Last error replies from the server (code, message), newest last; for diagnostics and tests.
    const std::deque<std::pair<std::string, std::string>>& errors() const { return errors_; }
    // How many steps sent own values (one per step at most, whether binary, JSON or both).
    std::uint64_t valueFramesSent() const { return valueFrames_; }
    // How many binary values frames arrived and were applied (malformed ones are not counted).
    std::uint64_t binaryFramesReceived() const { return binaryFrames_; }
    // Sends a raw frame as it is (tests of the server's input handling).
    void sendRaw(std::string frame, bool binary = false);

    class Socket;   // the socket thread (client_socket.h)

private:
    using Reply = std::function<void(const nlohmann::json&)>;
    // awaited: the server always answers it, so a headless frame may wait for the answer.
    void request(nlohmann::json msg, Reply onReply, bool awaited = true);
    void send(const nlohmann::json& msg);
    void handleInbound(const Inbound& in, std::vector<Notification>& out);
    void handleFrame(const nlohmann::json& frame, std::vector<Notification>& out);
    void applyVals(const ValsEvent& v);
    void sendValues();
    void handleEvent(const nlohmann::json& ev, std::vector<Notification>& out);
    void clearLogin();
    void onHelloReply(const nlohmann::json& r);
    void setStore(const std::vector<StoreItem>& items, std::map<std::pair<std::string, std::string>, Val>& into);
    void readNewest();

    Options options_;
    std::unique_ptr<Socket> socket_;
    int version_ = 0;
    std::string secret_;
    bool connected_ = false, connecting_ = false, lostReported_ = false;
    std::string banText_;   // set by a "banned" event, reported with the loss
    std::atomic<int> pingMs_{0};

    std::int64_t nextRequest_ = 1;
    std::unordered_map<std::int64_t, Reply> replies_;
    std::set<std::int64_t> waiting_;   // every request id not yet answered
    bool latching_ = false;
    std::vector<Inbound> latched_;

    std::pair<std::string, std::string> updateKey_;
    double newest_ = -1;   // newest client version the server knows; -1 unanswered, 0 none
    bool helloDone_ = false;
    std::vector<std::string> words_;
    Location location_;
    std::map<std::pair<std::string, std::string>, Val> gameStore_;

    struct Exists {
        int answer = -1;
        bool asking = false;
        double askedAt = 0;
    };
    std::unordered_map<std::string, Exists> exists_;

    std::string loginName_, loginPassword_;
    std::string token_, tokenName_;   // kept across connection losses, dropped by logout()
    bool loggedIn_ = false, loginRunning_ = false;
    std::vector<Notification> localQueue_;   // results decided without the server, given at the next step
    std::int64_t selfId_ = 0, selfAdmin_ = 0;
    std::string selfName_;
    int loginCount_ = 0;
    std::unordered_map<std::string, Val> selfVals_;
    std::map<std::string, Val> dirty_;
    std::uint64_t valueFrames_ = 0, binaryFrames_ = 0;

    std::map<std::int64_t, OtherPlayer> others_;
    std::vector<std::int64_t> order_;   // join order
    std::vector<std::pair<std::int64_t, int>> sessions_;
    std::int64_t session_ = -1;

    std::map<std::pair<std::string, std::string>, Val> playerStore_;
    std::size_t unsaved_ = 0;
    std::set<int> lists_;

    std::vector<std::pair<std::string, double>> chatPending_;
    std::deque<ChatLine> chatLog_;
    std::deque<std::pair<std::string, std::string>> errors_;
};

}  // namespace gd::service
