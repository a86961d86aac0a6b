/*
 * Builds and reads the JSON of client messages by expanding messages.def twice, into an encode and
 * a decode function per message. A field line becomes a put or a getField call, and the member's
 * C++ type picks the overload that converts it, so a new field type needs both a put and a get
 * here. On failure a get may leave its output half filled; the decoder then drops the whole
 * struct.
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

json message(std::string_view type) { return json{{"t", type}}; }

// The readers below look a field up and convert it only when its kind fits, so a
// body of any shape gives false rather than an exception.

// Integers may arrive as integral doubles (the schema allows them); the limit keeps
// every accepted one exact.
bool readInt(const json& b, const char* key, std::int64_t& out) {
    auto it = b.find(key);
    if (it == b.end()) return false;
    // Must come before is_number_integer, which is also true for unsigned values: 2^63 would pass
    // there and turn negative.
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
        // 5.0 passes as 5 and 5.5 fails. 9.0e15 lies just below 2^53 (about 9.007e15), so the cast
        // neither rounds nor overflows.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.0e15) return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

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
    // An explicit null counts as present and is refused by readNumber.
    if (!b.contains(key)) return true;
    double d = 0;
    if (!readNumber(b, key, d)) return false;
    out = d;
    return true;
}

bool readVal(const json& b, const char* key, Val& out) {
    auto it = b.find(key);
    if (it == b.end()) return false;
    auto v = fromJson(*it);
    if (!v) return false;
    out = std::move(*v);
    return true;
}

// One field of each kind, written and read; "Optional" fields may be missing on reading.
void put(json& j, const char* key, std::int64_t v) { j[key] = v; }
void put(json& j, const char* key, double v) { j[key] = v; }
void put(json& j, const char* key, const std::string& v) { j[key] = v; }
void put(json& j, const char* key, const Val& v) { j[key] = toJson(v); }
void put(json& j, const char* key, const ValMap& v) { j[key] = valsJson(v); }
void put(json& j, const char* key, const std::vector<Val>& v) { j[key] = argsJson(v); }
// An empty optional writes no key at all, which the reader takes as left out; a null would be
// refused.
void put(json& j, const char* key, const std::optional<double>& v) {
    if (v) j[key] = *v;
}

bool get(const json& b, const char* key, std::int64_t& out) { return readInt(b, key, out); }
bool get(const json& b, const char* key, double& out) { return readNumber(b, key, out); }
bool get(const json& b, const char* key, std::string& out) { return readText(b, key, out); }
bool get(const json& b, const char* key, Val& out) { return readVal(b, key, out); }
bool get(const json& b, const char* key, ValMap& out) {
    auto vals = b.find(key);
    if (vals == b.end() || !vals->is_object()) return false;
    for (auto it = vals->begin(); it != vals->end(); ++it) {
        auto v = fromJson(it.value());
        if (!v) return false;
        out.emplace(it.key(), std::move(*v));
    }
    return true;
}
bool get(const json& b, const char* key, std::vector<Val>& out) {
    auto args = b.find(key);
    if (args == b.end() || !args->is_array()) return false;
    for (const auto& a : *args) {
        auto v = fromJson(a);
        if (!v) return false;
        out.push_back(std::move(*v));
    }
    return true;
}
bool get(const json& b, const char* key, std::optional<double>& out) { return readOptionalNumber(b, key, out); }

// The names must match the presence words in messages.def, since GD_FIELD passes them on as they
// stand.
enum Presence { Required, Optional };

template <class T>
bool getField(const json& b, const char* key, Presence presence, T& out) {
    // The member keeps the default its struct gave it.
    if (presence == Optional && !b.contains(key)) return true;
    return get(b, key, out);
}

}  // namespace

// kMessages and MsgKind are both expanded from messages.def in the same order, so a position in
// one is the enumerator in the other.
std::optional<MsgKind> kindOf(std::string_view type) {
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (kMessages[i].type == type) return static_cast<MsgKind>(i);
    return std::nullopt;
}

// GD_MESSAGE opens a function, GD_FIELD adds a statement to it and GD_END closes it, so the three
// must be changed together. A message without fields does not use in, hence maybe_unused.
#define GD_MESSAGE(Name, wireType, access, rate, rateText) \
    json encode(const Name##Msg& m) {                  \
        [[maybe_unused]] const auto& in = m;           \
        json j = message(wireType);
#define GD_FIELD(Name, kind, member, key, presence, def) put(j, key, in.member);
#define GD_END(Name) \
    return j;        \
    }
#include "messages.def"

// The object test matters even for optional fields: on a body of another kind, contains gives
// false and the field would pass as left out.
#define GD_MESSAGE(Name, wireType, access, rate, rateText)                  \
    std::optional<Name##Msg> decode##Name##Msg(const Decoded& d) {      \
        if (d.type != wireType || !d.body.is_object()) return std::nullopt; \
        [[maybe_unused]] const json& b = d.body;                        \
        Name##Msg m;
#define GD_FIELD(Name, kind, member, key, presence, def) \
    if (!getField(b, key, presence, m.member)) return std::nullopt;
#define GD_END(Name) \
    return m;        \
    }
#include "messages.def"

}  // namespace gd::service
