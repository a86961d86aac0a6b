/*
 * Turns activities and opcodes into framed bytes, and received bytes back into a header and a
 * verdict on what to do. It holds no state and does no I/O. For sending, a payload function builds
 * the JSON text and encode() puts the header before it; for receiving, decode_header() must accept
 * the eight header bytes before the payload is read and given to classify().
 */
#include "platform/presence/ipc_frame.h"

#include <nlohmann/json.hpp>

namespace gd::presence {

using nlohmann::json;

// A start time alone makes an activity non-empty, as all fields are compared with their defaults.
bool Activity::empty() const { return *this == Activity{}; }

namespace {
void put32(std::string& out, std::uint32_t v) {
    // Shifting gives low byte first on any machine: 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

std::string encode(Op op, std::string_view payload) {
    std::string out;
    out.reserve(kHeaderSize + payload.size());
    put32(out, static_cast<std::uint32_t>(op));
    put32(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out;
}

std::optional<Header> decode_header(const std::array<unsigned char, kHeaderSize>& bytes) {
    const std::uint32_t op = get32(bytes.data()), length = get32(bytes.data() + 4);
    // The opcode is checked as a plain number before the cast, so no Op outside the enum is made.
    // A length of 65536 passes, 65537 does not.
    if (op > static_cast<std::uint32_t>(Op::Pong) || length > kMaxPayload) return std::nullopt;
    return Header{static_cast<Op>(op), length};
}

Reply classify(Op op, std::string_view payload) {
    switch (op) {
    case Op::Close: return Reply::Close;
    case Op::Ping: return Reply::Ping;
    case Op::Frame: {
        // With exceptions off, broken JSON gives a discarded value, which is not an object and so
        // ends as Bad.
        const json j = json::parse(payload, nullptr, false);
        if (!j.is_object()) return Reply::Bad;
        const auto evt = j.find("evt");
        // A missing, null or non-string evt is an ordinary reply and is ignored.
        return evt != j.end() && evt->is_string() && *evt == "READY" ? Reply::Ready : Reply::Ignore;
    }
    default: return Reply::Ignore;  // a handshake or pong from the chat client means nothing to us
    }
}

namespace {
// Texts from elsewhere (a user name) may be bad UTF-8: replaced, never thrown on.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

std::string handshake_payload(const std::string& applicationId) {
    return dump(json{{"v", 1}, {"client_id", applicationId}});
}

std::string activity_payload(const Activity& a, long pid, std::uint64_t nonce) {
    json args = {{"pid", pid}};
    // An empty activity leaves args with the pid alone; the absent activity key is what clears the
    // presence.
    if (!a.empty()) {
        // Empty texts are left out: the chat client refuses a blank field.
        json act = json::object(), assets = json::object();
        auto text = [](json& into, const char* key, const std::string& v) {
            if (!v.empty()) into[key] = v;
        };
        text(act, "details", a.details);
        text(act, "state", a.state);
        text(assets, "large_image", a.largeImage);
        text(assets, "large_text", a.largeText);
        text(assets, "small_image", a.smallImage);
        text(assets, "small_text", a.smallText);
        if (!assets.empty()) act["assets"] = assets;
        if (a.startTime != 0) act["timestamps"] = {{"start", a.startTime}};
        args["activity"] = act;
    }
    return dump(json{{"cmd", "SET_ACTIVITY"}, {"args", args}, {"nonce", std::to_string(nonce)}});
}

}  // namespace gd::presence
