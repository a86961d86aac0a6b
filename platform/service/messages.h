#pragma once
// Client -> server messages, typed, with one encoder and one decoder each: the client
// builds its requests with the encoders, the server reads them with the decoders.
// A struct holds the message's body only; the request id stays in the envelope
// (Client::request adds it, Decoded::id carries it).
//
// The decoders sit on top of decodeClientMessage, which has already checked size,
// schema and limits; they check the kinds again so that a hand-made Decoded cannot
// make them throw, and give nothing for a message of another type or a malformed one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "protocol.h"

namespace gd::service {

struct HelloMsg {
    std::int64_t protocol = kProtocolVersion;   // "v"
    double version = 0;                          // the game's own version
    std::string secret;                          // sent always; missing reads as empty
    bool operator==(const HelloMsg&) const = default;
};
struct ExistsMsg {
    std::string name;
    bool operator==(const ExistsMsg&) const = default;
};
struct RegisterMsg {
    std::string name, email, password, password2;
    bool operator==(const RegisterMsg&) const = default;
};
struct LoginMsg {
    std::string name, password;
    bool operator==(const LoginMsg&) const = default;
};
struct ResumeMsg {
    std::string name, token;
    bool operator==(const ResumeMsg&) const = default;
};
struct LogoutMsg {
    bool operator==(const LogoutMsg&) const = default;
};
struct SetMsg {
    ValMap vals;
    bool operator==(const SetMsg&) const = default;
};
struct P2PMsg {
    std::int64_t message = 0;   // "msg"
    std::int64_t to = 0;        // a player id or kBroadcast
    std::vector<Val> args;
    bool operator==(const P2PMsg&) const = default;
};
struct ChatMsg {
    std::string text;
    double colour = 16777215;   // sent always; missing reads as white
    bool operator==(const ChatMsg&) const = default;
};
struct SessionCreateMsg {
    std::int64_t type = 0;
    bool operator==(const SessionCreateMsg&) const = default;
};
struct SessionJoinMsg {
    std::int64_t session = 0;
    bool operator==(const SessionJoinMsg&) const = default;
};
struct StoreWriteMsg {
    std::string section, key;   // "sec", "key"
    Val value;                  // "val"
    bool operator==(const StoreWriteMsg&) const = default;
};
struct StoreDeleteMsg {
    std::string section, key;
    bool operator==(const StoreDeleteMsg&) const = default;
};
struct HighscoreSetMsg {
    std::int64_t list = 0;
    double value = 0;
    bool operator==(const HighscoreSetMsg&) const = default;
};
struct BanMsg {
    std::int64_t player = 0;
    std::string reason;
    double days = 0;
    bool operator==(const BanMsg&) const = default;
};
struct UnbanMsg {
    std::string name;
    bool operator==(const UnbanMsg&) const = default;
};
struct PingMsg {
    std::optional<double> sentMs;   // "n", echoed back in the pong
    bool operator==(const PingMsg&) const = default;
};

// Each gives the whole message with its "t" and without an "id".
nlohmann::json encode(const HelloMsg& m);
nlohmann::json encode(const ExistsMsg& m);
nlohmann::json encode(const RegisterMsg& m);
nlohmann::json encode(const LoginMsg& m);
nlohmann::json encode(const ResumeMsg& m);
nlohmann::json encode(const LogoutMsg& m);
nlohmann::json encode(const SetMsg& m);
nlohmann::json encode(const P2PMsg& m);
nlohmann::json encode(const ChatMsg& m);
nlohmann::json encode(const SessionCreateMsg& m);
nlohmann::json encode(const SessionJoinMsg& m);
nlohmann::json encode(const StoreWriteMsg& m);
nlohmann::json encode(const StoreDeleteMsg& m);
nlohmann::json encode(const HighscoreSetMsg& m);
nlohmann::json encode(const BanMsg& m);
nlohmann::json encode(const UnbanMsg& m);
nlohmann::json encode(const PingMsg& m);

// Nothing when d is another type or a field is missing or of the wrong kind; never throws.
std::optional<HelloMsg> decodeHelloMsg(const Decoded& d);
std::optional<ExistsMsg> decodeExistsMsg(const Decoded& d);
std::optional<RegisterMsg> decodeRegisterMsg(const Decoded& d);
std::optional<LoginMsg> decodeLoginMsg(const Decoded& d);
std::optional<ResumeMsg> decodeResumeMsg(const Decoded& d);
std::optional<LogoutMsg> decodeLogoutMsg(const Decoded& d);
std::optional<SetMsg> decodeSetMsg(const Decoded& d);
std::optional<P2PMsg> decodeP2PMsg(const Decoded& d);
std::optional<ChatMsg> decodeChatMsg(const Decoded& d);
std::optional<SessionCreateMsg> decodeSessionCreateMsg(const Decoded& d);
std::optional<SessionJoinMsg> decodeSessionJoinMsg(const Decoded& d);
std::optional<StoreWriteMsg> decodeStoreWriteMsg(const Decoded& d);
std::optional<StoreDeleteMsg> decodeStoreDeleteMsg(const Decoded& d);
std::optional<HighscoreSetMsg> decodeHighscoreSetMsg(const Decoded& d);
std::optional<BanMsg> decodeBanMsg(const Decoded& d);
std::optional<UnbanMsg> decodeUnbanMsg(const Decoded& d);
std::optional<PingMsg> decodePingMsg(const Decoded& d);

}  // namespace gd::service
