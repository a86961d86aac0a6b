/*
 * Turns typed client requests into JSON objects and back. An encoder starts from message(), which
 * writes the "t" tag, and adds the body fields under their wire keys. The matching decoder goes
 * through decodeAs, which checks the tag and lets the small readers fill a fresh struct. Key
 * strings are written out separately in the two directions, so a key has to change in both
 * together. Nothing is kept between calls, and a decoder gives a complete struct or none.
 */
#include "messages.h"

#include <cmath>
#include <limits>

#include "json_fields.h"

namespace gd::service {

using nlohmann::json;
using fields::argsJson;
using fields::readText;
using fields::valsJson;

namespace {

// The doubled braces matter: a list of pairs that start with a string becomes an object, {"t":
// type}, while single braces would give a two-element array.
json message(std::string_view type) { return json{{"t", type}}; }

// The readers below look a field up and convert it only when its kind fits, so a
// body of any shape gives false rather than an exception.

// Integers may arrive as integral doubles (the schema allows them); the limit keeps
// every accepted one exact.
bool readInt(const json& b, const char* key, std::int64_t& out) {
    auto it = b.find(key);
    if (it == b.end()) return false;
    // Must come before the next test, because is_number_integer() is true for unsigned values too:
    // 9223372036854775808 would pass there and turn negative.
    if (it->is_number_unsigned()) {
        auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (it->is_number_integer()) {
        out = it->get<std::int64_t>();
        return true;
    }
    if (it->is_number_float()) {
        double d = it->get<double>();
        // 3.0 is taken as 3 and 3.5 is refused. The bound lies just under 2^53 (9007199254740992),
        // so the cast below is in range as well.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e15) return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    // Numeric text such as "5" ends here too; nothing is parsed out of strings.
    return false;
}

// Integers count as numbers and are widened, so one beyond 2^53 may be rounded. out is written
// only after both checks, which leaves the caller's default standing on failure.
bool readNumber(const json& b, const char* key, double& out) {
    auto it = b.find(key);
    if (it == b.end() || !it->is_number()) return false;
    double d = it->get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

// A field that may be left out: absent is fine, present must be a finite number.
bool readOptionalNumber(const json& b, const char* key, std::optional<double>& out) {
    // A null counts as present: {} passes with out untouched, {"n": null} fails.
    if (!b.contains(key)) return true;
    double d = 0;
    if (!readNumber(b, key, d)) return false;
    out = d;
    return true;
}

// fromJson decides which JSON kinds have a Val form; its empty result makes the read fail and
// leaves out as it was.
bool readVal(const json& b, const char* key, Val& out) {
    auto it = b.find(key);
    if (it == b.end()) return false;
    auto v = fromJson(*it);
    if (!v) return false;
    out = std::move(*v);
    return true;
}

// read gets the body and a default-built T, so an optional field that is absent keeps the struct's
// own initial value: a chat without "colour" comes out as 16777215. If read fails halfway, the
// partly filled struct is thrown away.
template <class T, class Read>
std::optional<T> decodeAs(const Decoded& d, std::string_view type, Read read) {
    // The object check matters most for logout and ping, whose readers demand no field: without it
    // an array as body would count as a valid message.
    if (d.type != type || !d.body.is_object()) return std::nullopt;
    T m;
    if (!read(d.body, m)) return std::nullopt;
    return m;
}

}  // namespace

json encode(const HelloMsg& m) {
    json j = message(msg::Hello);
    j["v"] = m.protocol;
    j["version"] = m.version;
    j["secret"] = m.secret;
    return j;
}
json encode(const ExistsMsg& m) {
    json j = message(msg::Exists);
    j["name"] = m.name;
    return j;
}
json encode(const RegisterMsg& m) {
    json j = message(msg::Register);
    j["name"] = m.name;
    j["email"] = m.email;
    j["password"] = m.password;
    j["password2"] = m.password2;
    return j;
}
json encode(const LoginMsg& m) {
    json j = message(msg::Login);
    j["name"] = m.name;
    j["password"] = m.password;
    return j;
}
json encode(const ResumeMsg& m) {
    json j = message(msg::Resume);
    j["name"] = m.name;
    j["token"] = m.token;
    return j;
}
json encode(const LogoutMsg&) { return message(msg::Logout); }
// decodeSetMsg expects "vals" as an object with one member per name, whereas "args" of a P2PMsg is
// an array, because there the order carries the meaning.
json encode(const SetMsg& m) {
    json j = message(msg::Set);
    j["vals"] = valsJson(m.vals);
    return j;
}
json encode(const P2PMsg& m) {
    json j = message(msg::P2P);
    j["msg"] = m.message;
    j["to"] = m.to;
    j["args"] = argsJson(m.args);
    return j;
}
json encode(const ChatMsg& m) {
    json j = message(msg::Chat);
    j["text"] = m.text;
    j["colour"] = m.colour;
    return j;
}
json encode(const SessionCreateMsg& m) {
    json j = message(msg::SessionCreate);
    j["type"] = m.type;
    return j;
}
json encode(const SessionJoinMsg& m) {
    json j = message(msg::SessionJoin);
    j["session"] = m.session;
    return j;
}
// The value leaves through toJson and returns through fromJson in readVal, so a kind added to Val
// has to be known to both.
json encode(const StoreWriteMsg& m) {
    json j = message(msg::StoreWrite);
    j["sec"] = m.section;
    j["key"] = m.key;
    j["val"] = toJson(m.value);
    return j;
}
json encode(const StoreDeleteMsg& m) {
    json j = message(msg::StoreDelete);
    j["sec"] = m.section;
    j["key"] = m.key;
    return j;
}
json encode(const HighscoreSetMsg& m) {
    json j = message(msg::HighscoreSet);
    j["list"] = m.list;
    j["value"] = m.value;
    return j;
}
json encode(const BanMsg& m) {
    json j = message(msg::Ban);
    j["player"] = m.player;
    j["reason"] = m.reason;
    j["days"] = m.days;
    return j;
}
json encode(const UnbanMsg& m) {
    json j = message(msg::Unban);
    j["name"] = m.name;
    return j;
}
// An unset time leaves "n" out altogether; writing null instead would make decodePingMsg refuse
// the message.
json encode(const PingMsg& m) {
    json j = message(msg::Ping);
    if (m.sentMs) j["n"] = *m.sentMs;
    return j;
}

std::optional<HelloMsg> decodeHelloMsg(const Decoded& d) {
    return decodeAs<HelloMsg>(d, msg::Hello, [](const json& b, HelloMsg& m) {
        if (!readInt(b, "v", m.protocol) || !readNumber(b, "version", m.version)) return false;
        // Only absence is forgiven: a secret that is present but cannot be read as text refuses
        // the whole hello.
        return !b.contains("secret") || readText(b, "secret", m.secret);
    });
}
std::optional<ExistsMsg> decodeExistsMsg(const Decoded& d) {
    return decodeAs<ExistsMsg>(d, msg::Exists, [](const json& b, ExistsMsg& m) { return readText(b, "name", m.name); });
}
// Both passwords are required, but they are only read here, not compared.
std::optional<RegisterMsg> decodeRegisterMsg(const Decoded& d) {
    return decodeAs<RegisterMsg>(d, msg::Register, [](const json& b, RegisterMsg& m) {
        return readText(b, "name", m.name) && readText(b, "email", m.email) && readText(b, "password", m.password) &&
               readText(b, "password2", m.password2);
    });
}
std::optional<LoginMsg> decodeLoginMsg(const Decoded& d) {
    return decodeAs<LoginMsg>(d, msg::Login, [](const json& b, LoginMsg& m) {
        return readText(b, "name", m.name) && readText(b, "password", m.password);
    });
}
std::optional<ResumeMsg> decodeResumeMsg(const Decoded& d) {
    return decodeAs<ResumeMsg>(d, msg::Resume, [](const json& b, ResumeMsg& m) {
        return readText(b, "name", m.name) && readText(b, "token", m.token);
    });
}
// With no fields to read, the checks in decodeAs decide alone, and extra members are ignored.
std::optional<LogoutMsg> decodeLogoutMsg(const Decoded& d) {
    return decodeAs<LogoutMsg>(d, msg::Logout, [](const json&, LogoutMsg&) { return true; });
}
std::optional<SetMsg> decodeSetMsg(const Decoded& d) {
    return decodeAs<SetMsg>(d, msg::Set, [](const json& b, SetMsg& m) {
        auto vals = b.find("vals");
        // An empty object is accepted and gives an empty map; a missing "vals" is not.
        if (vals == b.end() || !vals->is_object()) return false;
        for (auto it = vals->begin(); it != vals->end(); ++it) {
            auto v = fromJson(it.value());
            // One value without a Val form drops the whole message, so a caller never sees part of
            // a set.
            if (!v) return false;
            // Keys in a JSON object are unique, so emplace cannot meet a name that is already
            // there.
            m.vals.emplace(it.key(), std::move(*v));
        }
        return true;
    });
}
std::optional<P2PMsg> decodeP2PMsg(const Decoded& d) {
    return decodeAs<P2PMsg>(d, msg::P2P, [](const json& b, P2PMsg& m) {
        if (!readInt(b, "msg", m.message) || !readInt(b, "to", m.to)) return false;
        auto args = b.find("args");
        // The array is required even when there are no arguments; the encoder writes it in every
        // case.
        if (args == b.end() || !args->is_array()) return false;
        for (const auto& a : *args) {
            auto v = fromJson(a);
            if (!v) return false;
            m.args.push_back(std::move(*v));
        }
        return true;
    });
}
std::optional<ChatMsg> decodeChatMsg(const Decoded& d) {
    return decodeAs<ChatMsg>(d, msg::Chat, [](const json& b, ChatMsg& m) {
        if (!readText(b, "text", m.text)) return false;
        return !b.contains("colour") || readNumber(b, "colour", m.colour);
    });
}
std::optional<SessionCreateMsg> decodeSessionCreateMsg(const Decoded& d) {
    return decodeAs<SessionCreateMsg>(d, msg::SessionCreate,
                                      [](const json& b, SessionCreateMsg& m) { return readInt(b, "type", m.type); });
}
std::optional<SessionJoinMsg> decodeSessionJoinMsg(const Decoded& d) {
    return decodeAs<SessionJoinMsg>(d, msg::SessionJoin,
                                    [](const json& b, SessionJoinMsg& m) { return readInt(b, "session", m.session); });
}
std::optional<StoreWriteMsg> decodeStoreWriteMsg(const Decoded& d) {
    return decodeAs<StoreWriteMsg>(d, msg::StoreWrite, [](const json& b, StoreWriteMsg& m) {
        return readText(b, "sec", m.section) && readText(b, "key", m.key) && readVal(b, "val", m.value);
    });
}
std::optional<StoreDeleteMsg> decodeStoreDeleteMsg(const Decoded& d) {
    return decodeAs<StoreDeleteMsg>(d, msg::StoreDelete, [](const json& b, StoreDeleteMsg& m) {
        return readText(b, "sec", m.section) && readText(b, "key", m.key);
    });
}
// The list number must be integral while the value may have a fraction: list 2.0 reads as 2, list
// 2.5 fails.
std::optional<HighscoreSetMsg> decodeHighscoreSetMsg(const Decoded& d) {
    return decodeAs<HighscoreSetMsg>(d, msg::HighscoreSet, [](const json& b, HighscoreSetMsg& m) {
        return readInt(b, "list", m.list) && readNumber(b, "value", m.value);
    });
}
// days may be fractional, such as 0.5, but player must be integral.
std::optional<BanMsg> decodeBanMsg(const Decoded& d) {
    return decodeAs<BanMsg>(d, msg::Ban, [](const json& b, BanMsg& m) {
        return readInt(b, "player", m.player) && readText(b, "reason", m.reason) && readNumber(b, "days", m.days);
    });
}
std::optional<UnbanMsg> decodeUnbanMsg(const Decoded& d) {
    return decodeAs<UnbanMsg>(d, msg::Unban, [](const json& b, UnbanMsg& m) { return readText(b, "name", m.name); });
}
std::optional<PingMsg> decodePingMsg(const Decoded& d) {
    return decodeAs<PingMsg>(d, msg::Ping,
                             [](const json& b, PingMsg& m) { return readOptionalNumber(b, "n", m.sentMs); });
}

}  // namespace gd::service
