#pragma once
// Client -> server messages, typed, made from their one description (messages.def): a
// struct each, an encoder and a decoder, and MsgKind. The client builds its requests with
// the encoders, the server reads them with the decoders. A struct holds the message's
// body only; the request id stays in the envelope (Client::request adds it, Decoded::id
// carries it).
//
// The decoders sit on top of decodeClientMessage, which has already checked size,
// schema and limits; they check the kinds again so that a hand-made Decoded cannot
// make them throw, and give nothing for a message of another type or a malformed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events.h"
#include "protocol.h"

namespace gd::service {

// The C++ type of each field kind of the description.
namespace wire_kind {
using Int = std::int64_t;
using Num = double;
using Text = std::string;
using Value = Val;
using Values = ValMap;
using Args = std::vector<Val>;
using OptNum = std::optional<double>;
}  // namespace wire_kind

enum class MsgKind {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) Name,
#include "messages.def"
    Count
};
// Who may send a kind: anyone, a connection that said hello, a logged-in player.
enum class MsgAccess { Anyone, Greeted, Player };

struct MsgInfo {
    std::string_view type;
    MsgAccess access;
};
inline constexpr MsgInfo kMessages[] = {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) {wireType, MsgAccess::access},
#include "messages.def"
};
// The kind of a message type; nothing for a type the schema does not know.
std::optional<MsgKind> kindOf(std::string_view type);

#define GD_MESSAGE(Name, wireType, access, rate, rateText) struct Name##Msg {
#define GD_FIELD(Name, kind, member, key, presence, def) wire_kind::kind member = def;
#define GD_END(Name)                                          \
    static constexpr MsgKind kKind = MsgKind::Name;           \
    bool operator==(const Name##Msg&) const = default;        \
    };
#include "messages.def"

// Each gives the whole message with its "t" and without an "id".
#define GD_MESSAGE(Name, wireType, access, rate, rateText) nlohmann::json encode(const Name##Msg& m);
#include "messages.def"

// Nothing when d is another type or a field is missing or of the wrong kind; never throws.
#define GD_MESSAGE(Name, wireType, access, rate, rateText) std::optional<Name##Msg> decode##Name##Msg(const Decoded& d);
#include "messages.def"

}  // namespace gd::service
