#pragma once
// Wire format shared by the service client and the server: JSON text frames over
// WebSocket, one schema version, explicit size limits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace gd::service {

inline constexpr int kProtocolVersion = 1;

// A synced value, store value or peer-message argument: a number or a text.
using Val = std::variant<double, std::string>;

nlohmann::json toJson(const Val& v);
// Only numbers (finite) and strings are values; anything else is rejected.
std::optional<Val> fromJson(const nlohmann::json& j);
double valNumber(const Val& v);             // 0 for texts
const std::string& valText(const Val& v);   // "" for numbers

// Hard and default limits of the schema; the server may lower the soft ones.
struct Limits {
    std::size_t maxMessageBytes = 64 * 1024;  // bigger frames get an error reply
    std::size_t maxArgs = 16;                 // peer-message arguments
    std::size_t maxStringBytes = 1024;        // any text value
    std::size_t maxKeyBytes = 64;             // synced/store keys and sections
    std::size_t maxValuesPerPlayer = 128;     // distinct synced keys per player
    std::size_t maxChatBytes = 256;
    std::size_t maxSyncedValueBytes = 256;    // a session-wide synced text: it goes to every member
    std::size_t maxDepth = 4;                 // nesting of arrays and objects; the schema needs two
    std::size_t maxWaitingBytes = 256 * 1024; // a connection's decoded messages waiting to be handled
};
// Server frames carry a batch of events: kBatchPrefix, events joined by ',', kBatchSuffix.
inline constexpr std::string_view kBatchPrefix = R"({"t":"b","ev":[)", kBatchSuffix = "]}";
// Merged batches stay under this, well below the hard limit of the peer's socket.
inline constexpr std::size_t kBatchSoftLimit = 256 * 1024;
// Frames above this are refused by the socket layer itself.
inline constexpr std::size_t kHardFrameLimit = 1024 * 1024;

// Synced keys that change at frame rate; the server sends them only to the
// players in the sender's room. Every other key goes to the whole session.
inline constexpr std::string_view kFrameKeys[] = {
    "x", "y", "direction", "speed", "sprite_index", "image_index", "image_speed",
    "image_xscale", "image_yscale", "image_alpha", "image_angle", "image_blend",
};
bool isFrameKey(std::string_view key);
inline constexpr std::string_view kRoomKey = "room";

// Session kinds the game uses.
inline constexpr int kSessionOverworld = 1;
inline constexpr int kSessionDuel = 2;

// Peer-message target meaning every logged-in player, the sender included.
inline constexpr std::int64_t kBroadcast = -2;

// Client -> server message types (messages.def describes each message).
namespace msg {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) inline constexpr std::string_view Name = wireType;
#include "messages.def"
}

// Login result codes.
namespace login_code {
inline constexpr int Ok = 0, PasswordRequired = 1, NoAccount = 2, WrongPassword = 3, Full = 4,
    ElsewhereLoggedIn = 5, AlreadyLoggedIn = 6, Banned = 7, InvalidName = 11, NoConnection = 13,
    TooManyAttempts = 14, Outdated = 15;
}
// Registration result codes.
namespace register_code {
inline constexpr int Ok = 1, PasswordMismatch = 2, BadEmail = 3, NameTaken = 4, EmailTaken = 5,
    NameTooShort = 6, PasswordTooShort = 7, BadName = 8, TooManyPerAddress = 9, WeakPassword = 10;
}

// Decoded client message: its type, optional request id and body.
struct Decoded {
    std::string type;
    std::optional<std::int64_t> id;
    nlohmann::json body;
};
struct DecodeError {
    std::string code;     // "too_big", "bad_json", "bad_schema", "bad_version", "unknown"
    std::string message;
    std::optional<std::int64_t> id;
};
// Request ids and integer fields stay within what a double holds exactly.
inline constexpr double kMaxInt = 9.0e15;
// Parses and checks one client frame against the schema and limits; the body keeps
// only the schema's fields, so a message costs about its frame. Never throws.
std::variant<Decoded, DecodeError> decodeClientMessage(std::string_view frame, const Limits& limits);

// Forbidden-word test shared by client and server: the text is lowered and split
// into runs of letters and digits; any run equal to a listed word matches.
bool containsBadWord(std::string_view text, const std::vector<std::string>& lowerWords);

std::string lowerAscii(std::string_view s);

// Texts from outside must be well-formed UTF-8 (no overlongs, no surrogates).
bool validUtf8(std::string_view s);
// The longest prefix of at most maxBytes that does not end inside a character.
std::string_view cutUtf8(std::string_view s, std::size_t maxBytes);
// JSON text of j; a malformed text inside becomes U+FFFD instead of throwing.
std::string dumpSafe(const nlohmann::json& j);

}  // namespace gd::service
