/*
 * Converts event structs to JSON objects and back, with the string under "e" telling the kinds
 * apart. A decoder first checks that kind and the fields the event cannot do without, and returns
 * nullopt if either fails. Other fields are optional and their read results are ignored. Inside
 * value maps, argument lists, stores and session lists, an unreadable entry is skipped while the
 * rest is kept. The store and session list converters stand apart from the events, which call them
 * for their payload.
 */
#include "events.h"

#include "json_fields.h"

namespace gd::service {

using nlohmann::json;
using fields::argsJson;
using fields::readText;
using fields::valsJson;

namespace {

// Fails only when j is not an object. Entries that fromJson cannot convert are left out, and the
// others are added to whatever out already holds.
bool readVals(const json& j, ValMap& out) {
    if (!j.is_object()) return false;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (auto v = fromJson(it.value())) out[it.key()] = *v;
    return true;
}

// Works on any JSON value: find returns end() on a non-object. The string test must come before
// get_ref, which throws on another type.
bool isEvent(const json& j, std::string_view name) {
    auto e = j.find("e");
    return j.is_object() && e != j.end() && e->is_string() && e->get_ref<const std::string&>() == name;
}

// Leaves out untouched on failure, so a caller that ignores the result keeps the struct's default.
// A number written as 3.0 is a float in JSON terms and is refused.
template <class T>
bool readInt(const json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<T>();
    return true;
}

// Unlike readInt this takes integers as well as floats, so 255 is read as 255.0.
bool readNumber(const json& j, const char* key, double& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return true;
}

}  // namespace

json encode(const ErrorEvent& e) {
    json j{{"e", ev::Error}, {"code", e.code}, {"msg", e.message}};
    // The key is left out when there is no id, which lets decodeError tell "no id" from an id of
    // 0.
    if (e.id) j["id"] = *e.id;
    return j;
}
// The library turns a braced list into an object when each element is a pair starting with a
// string; an element of another shape would make the whole list an array.
json encode(const JoinEvent& e) {
    return {{"e", ev::Join}, {"p", e.player}, {"name", e.name}, {"admin", e.admin}, {"vals", valsJson(e.vals)}};
}
json encode(const LeaveEvent& e) { return {{"e", ev::Leave}, {"p", e.player}}; }
json encode(const ValsEvent& e) { return {{"e", ev::Vals}, {"p", e.player}, {"vals", valsJson(e.vals)}}; }
json encode(const P2PEvent& e) {
    return {{"e", ev::P2P}, {"from", e.from}, {"msg", e.message}, {"args", argsJson(e.args)}};
}
json encode(const ChatEvent& e) {
    return {{"e", ev::Chat}, {"from", e.from}, {"name", e.name}, {"text", e.text}, {"colour", e.colour}};
}
json encode(const SessionEvent& e) { return {{"e", ev::Session}, {"session", e.session}, {"type", e.type}}; }
json encode(const SessionsEvent& e) { return {{"e", ev::Sessions}, {"list", encodeSessionList(e.list)}}; }
json encode(const GameStoreEvent& e) { return {{"e", ev::GameStore}, {"store", encodeStore(e.store)}}; }
json encode(const BannedEvent& e) { return {{"e", ev::Banned}, {"reason", e.reason}, {"days_left", e.daysLeft}}; }

// Only the code is required. The id goes through a local variable because e.id is optional and
// must stay empty when the key is missing or not an integer.
std::optional<ErrorEvent> decodeError(const json& j) {
    ErrorEvent e;
    if (!isEvent(j, ev::Error) || !readText(j, "code", e.code)) return std::nullopt;
    readText(j, "msg", e.message);
    std::int64_t id = 0;
    if (readInt(j, "id", id)) e.id = id;
    return e;
}
std::optional<JoinEvent> decodeJoin(const json& j) {
    JoinEvent e;
    if (!isEvent(j, ev::Join) || !readInt(j, "p", e.player)) return std::nullopt;
    readText(j, "name", e.name);
    readInt(j, "admin", e.admin);
    // Missing or malformed values do not reject the join; the player is then reported without
    // them.
    if (auto v = j.find("vals"); v != j.end()) readVals(*v, e.vals);
    return e;
}
std::optional<LeaveEvent> decodeLeave(const json& j) {
    LeaveEvent e;
    if (!isEvent(j, ev::Leave) || !readInt(j, "p", e.player)) return std::nullopt;
    return e;
}
std::optional<ValsEvent> decodeVals(const json& j) {
    ValsEvent e;
    auto v = j.find("vals");
    // Here the values are the point of the event, so a missing or non-object "vals" rejects it.
    // The end() test has to precede the dereference in readVals.
    if (!isEvent(j, ev::Vals) || !readInt(j, "p", e.player) || v == j.end() || !readVals(*v, e.vals))
        return std::nullopt;
    return e;
}
std::optional<P2PEvent> decodeP2P(const json& j) {
    P2PEvent e;
    if (!isEvent(j, ev::P2P) || !readInt(j, "from", e.from) || !readInt(j, "msg", e.message)) return std::nullopt;
    // Absent or non-array args give an empty list. A skipped argument leaves no gap: if the second
    // of three cannot be converted, the third ends up at index 1.
    if (auto a = j.find("args"); a != j.end() && a->is_array())
        for (const auto& x : *a)
            if (auto v = fromJson(x)) e.args.push_back(*v);
    return e;
}
// Only the text is required; a message without a sender, name or colour still decodes.
std::optional<ChatEvent> decodeChat(const json& j) {
    ChatEvent e;
    if (!isEvent(j, ev::Chat) || !readText(j, "text", e.text)) return std::nullopt;
    readInt(j, "from", e.from);
    readText(j, "name", e.name);
    readNumber(j, "colour", e.colour);
    return e;
}
std::optional<SessionEvent> decodeSession(const json& j) {
    SessionEvent e;
    if (!isEvent(j, ev::Session) || !readInt(j, "session", e.session)) return std::nullopt;
    readInt(j, "type", e.type);
    return e;
}
std::optional<SessionsEvent> decodeSessions(const json& j) {
    if (!isEvent(j, ev::Sessions)) return std::nullopt;
    SessionsEvent e;
    // A missing list still makes a valid event, and decodeSessionList returns an empty list for
    // anything but an array.
    if (auto l = j.find("list"); l != j.end()) e.list = decodeSessionList(*l);
    return e;
}
std::optional<GameStoreEvent> decodeGameStore(const json& j) {
    if (!isEvent(j, ev::GameStore)) return std::nullopt;
    GameStoreEvent e;
    if (auto s = j.find("store"); s != j.end()) e.store = decodeStore(*s);
    return e;
}
// The kind alone is enough, so a ban is recognised even without a reason or remaining days.
std::optional<BannedEvent> decodeBanned(const json& j) {
    BannedEvent e;
    if (!isEvent(j, ev::Banned)) return std::nullopt;
    readText(j, "reason", e.reason);
    readNumber(j, "days_left", e.daysLeft);
    return e;
}

json encodeStore(const std::vector<StoreItem>& items) {
    // Starting from an explicit array makes an empty store encode as [] rather than null. Each
    // item becomes a [section, key, value] triple.
    json out = json::array();
    for (const auto& i : items) out.push_back({i.section, i.key, toJson(i.value)});
    return out;
}
std::vector<StoreItem> decodeStore(const json& j) {
    std::vector<StoreItem> out;
    if (!j.is_array()) return out;
    for (const auto& e : j) {
        // The size is checked before the elements are indexed. ["a", "k"] is skipped for having
        // two elements, ["a", 5, 1] for its numeric key.
        if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[1].is_string()) continue;
        if (auto v = fromJson(e[2])) out.push_back({e[0].get<std::string>(), e[1].get<std::string>(), *v});
    }
    return out;
}
json encodeSessionList(const std::vector<std::pair<std::int64_t, int>>& list) {
    json out = json::array();
    // The id is a number, so this pair becomes a two-element array such as [7, 2] and not an
    // object.
    for (const auto& [id, type] : list) out.push_back({id, type});
    return out;
}
std::vector<std::pair<std::int64_t, int>> decodeSessionList(const json& j) {
    std::vector<std::pair<std::int64_t, int>> out;
    if (!j.is_array()) return out;
    for (const auto& s : j)
        if (s.is_array() && s.size() == 2 && s[0].is_number_integer() && s[1].is_number_integer())
            out.emplace_back(s[0].get<std::int64_t>(), s[1].get<int>());
    return out;
}

}  // namespace gd::service
