// Every client message survives encoding, the wire, the server's schema check and the
// typed decoder unchanged, and a malformed one decodes to nothing rather than to a
// wrong value.
#include <gtest/gtest.h>

#include "messages.h"

namespace {

using namespace gd::service;
using nlohmann::json;

// Takes the JSON by value, so adding the id leaves the caller's copy as it was. The result holds
// either the decoded message or the error, and callers must check which before reading it.
std::variant<Decoded, DecodeError> overWire(json j, std::int64_t id) {
    j["id"] = id;
    return decodeClientMessage(dumpSafe(j), Limits{});
}

// Sends one message through encode, the text form, the schema check and its typed decoder, then
// compares it with the original. T needs an encode overload and an equality operator; decode must
// return something that tests false when it refuses.
template <class T, class Decode>
void expectRoundTrip(const T& m, Decode decode) {
    // Each instantiation of the template has its own counter, so the first message of a type gets
    // id 41 and a second one of that type 42. A decoder that returned a fixed id would be caught
    // by the second.
    static std::int64_t nextId = 40;
    const std::int64_t id = ++nextId;
    const json j = encode(m);
    auto r = overWire(j, id);
    const Decoded* d = std::get_if<Decoded>(&r);
    // The text after the check is evaluated only on failure, when r does hold a DecodeError; on
    // success that std::get would throw. An assertion here leaves just this helper, so the
    // remaining messages are still tried.
    ASSERT_TRUE(d) << j.dump() << ": " << std::get<DecodeError>(r).message;
    EXPECT_EQ(d->id, id) << j.dump();
    auto back = decode(*d);
    ASSERT_TRUE(back) << j.dump();
    EXPECT_TRUE(*back == m) << j.dump();
}

TEST(MessagesTest, EachMessageRoundTrips) {
    const std::string cafe = "caf\xC3\xA9";
    expectRoundTrip(HelloMsg{kProtocolVersion, 161.5, "s3cret"}, decodeHelloMsg);
    expectRoundTrip(ExistsMsg{cafe}, decodeExistsMsg);
    expectRoundTrip(RegisterMsg{"alice", "a@b.es", "pw one", "pw two"}, decodeRegisterMsg);
    expectRoundTrip(LoginMsg{"alice", cafe}, decodeLoginMsg);
    expectRoundTrip(ResumeMsg{"alice", "0123abcd"}, decodeResumeMsg);
    expectRoundTrip(LogoutMsg{}, decodeLogoutMsg);
    expectRoundTrip(SetMsg{{{"x", 12.25}, {"room", -3.0}, {"pvpStatusFight", cafe}}}, decodeSetMsg);
    // Setting nothing is a valid message and must come back as an empty map, not as a refusal.
    expectRoundTrip(SetMsg{}, decodeSetMsg);
    expectRoundTrip(P2PMsg{101, kBroadcast, {Val{1.5}, Val{cafe}, Val{std::string()}}}, decodeP2PMsg);
    // Covers a negative message number, a receiver that does not fit in 32 bits and an empty
    // argument list, which must stay distinct from a missing one.
    expectRoundTrip(P2PMsg{-7, (std::int64_t{1} << 40) + 3, {}}, decodeP2PMsg);
    expectRoundTrip(ChatMsg{"hola " + cafe, 65535}, decodeChatMsg);
    expectRoundTrip(SessionCreateMsg{kSessionDuel}, decodeSessionCreateMsg);
    expectRoundTrip(SessionJoinMsg{(std::int64_t{1} << 40) + 9}, decodeSessionJoinMsg);
    expectRoundTrip(StoreWriteMsg{"Basic Stat", "Level", Val{42.0}}, decodeStoreWriteMsg);
    expectRoundTrip(StoreWriteMsg{"Items", "Name", Val{cafe}}, decodeStoreWriteMsg);
    expectRoundTrip(StoreDeleteMsg{"Items", "Name"}, decodeStoreDeleteMsg);
    expectRoundTrip(HighscoreSetMsg{1860, -0.125}, decodeHighscoreSetMsg);
    expectRoundTrip(BanMsg{17, "spam " + cafe, 2.5}, decodeBanMsg);
    expectRoundTrip(UnbanMsg{"bobby"}, decodeUnbanMsg);
    expectRoundTrip(PingMsg{1234567.75}, decodePingMsg);
    // A default ping must also pass the schema check and compare equal to a default one after
    // decoding.
    expectRoundTrip(PingMsg{}, decodePingMsg);
}

// Builds the decoder's input directly, without overWire, so the schema check does not get to
// refuse the body first. The id is fixed at 5 because these tests do not look at it.
Decoded decoded(std::string type, const char* body) { return Decoded{std::move(type), 5, json::parse(body)}; }

TEST(MessagesTest, MalformedFieldsDecodeToNothing) {
    // Hand-made bodies the schema check would mostly refuse: the typed decoders must
    // refuse them on their own and never throw.
    struct Case {
        const char* type;
        const char* body;
    };
    // The defects are missing fields, wrong types, a fraction where an integer is needed, and
    // 1e300, which no 64-bit integer can hold. The true in session_create must not be taken for 1,
    // and the last body is an array with no fields to look up.
    const Case bad[] = {
        {"hello", R"({"v":1,"version":"161"})"},
        {"hello", R"({"v":1,"version":161,"secret":5})"},
        {"exists", R"({})"},
        {"register", R"({"name":"a","email":"b","password":"c"})"},
        {"login", R"({"name":"a","password":null})"},
        {"resume", R"({"name":"a","token":[1]})"},
        {"set", R"({"vals":[1,2]})"},
        {"set", R"({"vals":{"x":null}})"},
        {"p2p", R"({"msg":"1","to":2,"args":[]})"},
        {"p2p", R"({"msg":1,"to":2,"args":[{"a":1}]})"},
        {"p2p", R"({"msg":1.5,"to":2,"args":[]})"},
        {"chat", R"({"text":"hi","colour":"red"})"},
        {"session_create", R"({"type":true})"},
        {"session_join", R"({"session":1e300})"},
        {"store_write", R"({"sec":"a","key":"b","val":[1]})"},
        {"store_delete", R"({"sec":"a"})"},
        {"hs_set", R"({"list":1,"value":"9"})"},
        {"ban", R"({"player":1,"reason":"x"})"},
        {"unban", R"({"name":3})"},
        {"ping", R"({"n":"5"})"},
        {"login", R"([1,2])"},
    };
    for (const auto& c : bad) {
        Decoded d = decoded(c.type, c.body);
        // Every body goes to each decoder, not just to the one its type names, so a decoder that
        // ignores the type shows up here too.
        bool any = decodeHelloMsg(d) || decodeExistsMsg(d) || decodeRegisterMsg(d) || decodeLoginMsg(d) ||
                   decodeResumeMsg(d) || decodeLogoutMsg(d) || decodeSetMsg(d) || decodeP2PMsg(d) ||
                   decodeChatMsg(d) || decodeSessionCreateMsg(d) || decodeSessionJoinMsg(d) ||
                   decodeStoreWriteMsg(d) || decodeStoreDeleteMsg(d) || decodeHighscoreSetMsg(d) ||
                   decodeBanMsg(d) || decodeUnbanMsg(d) || decodePingMsg(d);
        EXPECT_FALSE(any) << c.type << " " << c.body;
    }
    // Another message's type never decodes as this one, even with the same fields.
    EXPECT_FALSE(decodeLoginMsg(decoded("resume", R"({"name":"a","password":"b","token":"c"})")));
    // Both messages carry just a name, so the type is the one thing that tells them apart; without
    // that check an exists query would read as an unban.
    EXPECT_FALSE(decodeUnbanMsg(decoded("exists", R"({"name":"a"})")));
}

TEST(MessagesTest, IntegersFollowTheSchemaCheck) {
    // An integral double passes the schema check and reads as its integer.
    auto r = overWire(json::parse(R"({"t":"p2p","msg":3.0,"to":-2.0,"args":[]})"), 1);
    // Checked first because std::get throws when the variant holds the error instead.
    ASSERT_TRUE(std::holds_alternative<Decoded>(r));
    auto m = decodeP2PMsg(std::get<Decoded>(r));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->message, 3);
    // The receiver -2.0 must become the integer -2, which is the value of kBroadcast.
    EXPECT_EQ(m->to, kBroadcast);

    // A number past what the schema's integers hold would wrap to another player, session
    // the schema check refuses it.
    for (const char* text : {R"({"t":"session_join","session":18446744073709551615})",
                             R"({"t":"ban","player":9223372036854775808,"reason":"x","days":1})"}) {
        // The first number is 2^64 - 1 and would wrap to -1 as a signed 64-bit integer; the second
        // is 2^63, one past the largest, and would wrap to the smallest. The parser keeps both as
        // unsigned, so they reach the schema check unchanged.
        auto w = overWire(json::parse(text), 2);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(w)) << text;
        EXPECT_EQ(std::get<DecodeError>(w).code, "bad_schema") << text;
    }
}

}  // namespace
