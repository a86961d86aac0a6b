/*
 * Converts single values to and from JSON, checks and cuts texts, and turns a raw client frame
 * into a Decoded or an error with a code. decodeClientMessage goes from cheap to costly: size,
 * nesting, parse, id and type, the field table, then the limits of particular messages. The order
 * matters, because the later steps read fields without testing them again, relying on the table
 * pass for their presence and kind. The table itself is expanded from messages.def.
 */
#include "protocol.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gd::service {

using nlohmann::json;

json toJson(const Val& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    return std::get<std::string>(v);
}

std::optional<Val> fromJson(const json& j) {
    if (j.is_number()) {
        // Integers become doubles as well, so one beyond 2^53 may be rounded. The finite test is
        // for a json built in code, which can hold NaN or infinity.
        double d = j.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return Val{d};
    }
    if (j.is_string()) return Val{j.get<std::string>()};
    return std::nullopt;
}

// No text is parsed: the text "12" gives 0.
double valNumber(const Val& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

// The reference points into v, or to the static empty string for a number, so callers must not
// keep it longer than v.
const std::string& valText(const Val& v) {
    static const std::string empty;
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return empty;
}

bool isFrameKey(std::string_view key) {
    for (auto k : kFrameKeys)
        if (k == key) return true;
    return false;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// lowerWords must already be lower case. With "bad" listed, "So BAD!" splits into so and bad and
// matches, while "badge" does not; a listed word with a space in it can never match.
bool containsBadWord(std::string_view text, const std::vector<std::string>& lowerWords) {
    if (lowerWords.empty()) return false;
    std::string low = lowerAscii(text);
    std::size_t i = 0;
    while (i < low.size()) {
        while (i < low.size() && !std::isalnum(static_cast<unsigned char>(low[i]))) ++i;
        std::size_t start = i;
        while (i < low.size() && std::isalnum(static_cast<unsigned char>(low[i]))) ++i;
        // Trailing separators leave an empty run, which would equal an empty listed word.
        if (i > start) {
            std::string_view run(low.data() + start, i - start);
            for (const auto& w : lowerWords)
                if (run == w) return true;
        }
    }
    return false;
}

bool validUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the length and the top bits: C3 A9 starts with cp = 3, then (3 << 6)
        // | 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length, so the first two entries are never read. C0 80 decodes to 0, below
        // the 0x80 a two-byte form needs, and is refused as overlong.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string_view cutUtf8(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // s[end] is readable because s is longer than maxBytes. Cutting C3 A9 to one byte finds A9 at
    // index 1, steps back to 0 and gives an empty view.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

std::string dumpSafe(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

namespace {

enum class F { Str, Int, Num, Val, Obj, Arr };

struct Field {
    const char* name;
    F kind;
    bool required;
};

struct Schema {
    std::string_view type;
    std::vector<Field> fields;
};

// The rows come from the messages' description; a field kind maps to the check it gets.
constexpr F Int = F::Int, Num = F::Num, Text = F::Str, Value = F::Val, Values = F::Obj, Args = F::Arr, OptNum = F::Num;
// The field lines of messages.def use these words bare; here they fill Field::required, while
// messages.cpp gives the same words an enum.
constexpr bool Required = true, Optional = false;

// Built on the first call and kept for the program's life, so decodeClientMessage can hold a
// pointer to a row.
const std::vector<Schema>& schemas() {
    static const std::vector<Schema> table = {
#define GD_MESSAGE(Name, wireType, access, rate, rateText) {wireType, {
#define GD_FIELD(Name, kind, member, key, presence, def) {key, kind, presence},
#define GD_END(Name) }},
#include "messages.def"
    };
    return table;
}

bool isInt(const json& j) {
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() < static_cast<std::uint64_t>(kMaxInt);
    if (j.is_number_integer()) return std::llabs(j.get<std::int64_t>()) < static_cast<std::int64_t>(kMaxInt);
    if (j.is_number_float()) {
        double d = j.get<double>();
        return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < kMaxInt;
    }
    return false;
}

// Gives the complaint, so an empty result means the value passed. valText is empty for a number,
// which lets numbers through both text tests without a branch.
std::optional<std::string> checkVal(const json& j, const Limits& l) {
    auto v = fromJson(j);
    if (!v) return std::string("value must be a finite number or a text");
    if (valText(*v).size() > l.maxStringBytes) return std::string("text value too long");
    if (!validUtf8(valText(*v))) return std::string("text value is not UTF-8");
    return std::nullopt;
}

// Deeper than the limit anywhere, outside strings: refused before parsing, since
// nesting is what makes a small frame cost many times its size once parsed.
bool tooDeep(std::string_view frame, std::size_t maxDepth) {
    // Brackets are counted without matching their kinds, which is left to the parser. {"a":[1]}
    // reaches depth 2.
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char ch : frame) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') inString = true;
        else if (ch == '{' || ch == '[') {
            if (++depth > maxDepth) return true;
        } else if ((ch == '}' || ch == ']') && depth > 0) --depth;
    }
    return false;
}

}  // namespace

std::variant<Decoded, DecodeError> decodeClientMessage(std::string_view frame, const Limits& l) {
    if (frame.size() > l.maxMessageBytes) return DecodeError{"too_big", "message exceeds size limit", {}};
    if (tooDeep(frame, l.maxDepth)) return DecodeError{"bad_schema", "message nested too deeply", {}};
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    json j = json::parse(frame.begin(), frame.end(), nullptr, false);
    if (j.is_discarded()) return DecodeError{"bad_json", "message is not valid JSON", {}};
    if (!j.is_object()) return DecodeError{"bad_schema", "message must be an object", {}};

    Decoded d;
    // Read before the type so that later errors can carry the id back to the request.
    auto idIt = j.find("id");
    if (idIt != j.end()) {
        if (!isInt(*idIt)) return DecodeError{"bad_schema", "id must be an integer", {}};
        d.id = idIt->get<std::int64_t>();
    }
    auto tIt = j.find("t");
    if (tIt == j.end() || !tIt->is_string())
        return DecodeError{"bad_schema", "missing message type", d.id};
    d.type = tIt->get<std::string>();

    const Schema* schema = nullptr;
    for (const auto& s : schemas())
        if (s.type == d.type) schema = &s;
    if (!schema) return DecodeError{"unknown", "unknown message type", d.id};

    for (const auto& f : schema->fields) {
        auto it = j.find(f.name);
        if (it == j.end()) {
            if (f.required) return DecodeError{"bad_schema", std::string("missing field ") + f.name, d.id};
            continue;
        }
        const json& v = *it;
        bool ok = true;
        // An explicit null gets this far and fails. Obj and Arr test the outer kind alone; the
        // entries of vals and args are checked further down.
        switch (f.kind) {
        case F::Str:
            ok = v.is_string() && v.get_ref<const std::string&>().size() <= l.maxStringBytes &&
                 validUtf8(v.get_ref<const std::string&>());
            break;
        case F::Int: ok = isInt(v); break;
        case F::Num: ok = v.is_number() && std::isfinite(v.get<double>()); break;
        case F::Val: ok = !checkVal(v, l); break;
        case F::Obj: ok = v.is_object(); break;
        case F::Arr: ok = v.is_array(); break;
        }
        if (!ok) return DecodeError{"bad_schema", std::string("bad field ") + f.name, d.id};
    }

    // Counts on messages.def making v required: operator[] would add a null for a missing key and
    // get would then throw. The lookups below depend on the table pass in the same way.
    if (d.type == msg::Hello && j["v"].get<std::int64_t>() != kProtocolVersion)
        return DecodeError{"bad_version", "unsupported protocol version", d.id};
    if (d.type == msg::Set) {
        const json& vals = j["vals"];
        if (vals.size() > l.maxValuesPerPlayer) return DecodeError{"limit", "too many values", d.id};
        for (auto it = vals.begin(); it != vals.end(); ++it) {
            if (it.key().empty() || it.key().size() > l.maxKeyBytes)
                return DecodeError{"limit", "bad key length", d.id};
            if (!validUtf8(it.key())) return DecodeError{"bad_schema", "key is not UTF-8", d.id};
            if (auto e = checkVal(it.value(), l)) return DecodeError{"bad_schema", *e, d.id};
            // With the default limits a 300-byte text passes checkVal (1024) but is refused here
            // (256), unless its key is a frame key.
            if (it->is_string() && it->get_ref<const std::string&>().size() > l.maxSyncedValueBytes &&
                !isFrameKey(it.key()))
                return DecodeError{"limit", "synced text too long", d.id};
        }
    }
    if (d.type == msg::P2P) {
        const json& args = j["args"];
        if (args.size() > l.maxArgs) return DecodeError{"limit", "too many arguments", d.id};
        for (const auto& a : args)
            if (auto e = checkVal(a, l)) return DecodeError{"bad_schema", *e, d.id};
    }
    if (d.type == msg::Chat && j["text"].get_ref<const std::string&>().size() > l.maxChatBytes)
        return DecodeError{"limit", "chat line too long", d.id};
    if (d.type == msg::StoreWrite || d.type == msg::StoreDelete) {
        for (const char* k : {"sec", "key"}) {
            const auto& s = j[k].get_ref<const std::string&>();
            // Tighter than the table pass, which lets a text be empty or up to maxStringBytes
            // long.
            if (s.empty() || s.size() > l.maxKeyBytes) return DecodeError{"limit", "bad key length", d.id};
        }
    }
    // Must come last, as the moves empty the fields of j. Keys the schema does not list are left
    // behind.
    d.body = json::object();
    for (const auto& f : schema->fields)
        if (auto it = j.find(f.name); it != j.end()) d.body[f.name] = std::move(*it);
    return d;
}

}  // namespace gd::service
