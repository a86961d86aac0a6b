// Every server event survives encoding, the wire and decoding unchanged, and a
// malformed one decodes to nothing rather than to a wrong value.
#include <gtest/gtest.h>

#include "events.h"
#include "frame_vals.h"

#include <limits>

namespace {

using namespace gd::service;
using nlohmann::json;

// Turns an encoded event into text and parses that text back, so the decoders under test read what
// JSON text can carry, not the object encode built in memory. Text that does not parse throws here
// and fails the test.
json wire(const json& j) { return json::parse(dumpSafe(j)); }

TEST(EventsTest, EachEventRoundTrips) {
    // Holds numbers and a text so that both kinds of value cross the wire. 12.5 and 3.0 have exact
    // binary forms, so the comparisons below need no tolerance.
    ValMap vals{{"x", 12.5}, {"room", 3.0}, {"pvpStatusFight", std::string("bobby")}};
    {
        ErrorEvent e{"rate", "too many", 7};
        auto d = decodeError(wire(encode(e)));
        // Stops the test before an empty result is dereferenced; the blocks after this one would
        // then not run either.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->code, "rate");
        EXPECT_EQ(d->message, "too many");
        EXPECT_EQ(d->id, 7);
        // The outer result must hold an event while its inner id is empty: an absent id has to
        // come back as absent, not as 0.
        EXPECT_FALSE(decodeError(wire(encode(ErrorEvent{"x", "y", std::nullopt})))->id);
    }
    {
        auto d = decodeJoin(wire(encode(JoinEvent{42, "alice", 8, vals})));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->player, 42);
        EXPECT_EQ(d->name, "alice");
        EXPECT_EQ(d->admin, 8);
        EXPECT_EQ(d->vals, vals);
    }
    EXPECT_EQ(decodeLeave(wire(encode(LeaveEvent{9})))->player, 9);
    {
        auto d = decodeVals(wire(encode(ValsEvent{5, vals})));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->player, 5);
        EXPECT_EQ(d->vals, vals);
    }
    {
        // The bytes C3 A9 are one two-byte UTF-8 character, so this argument checks that text
        // outside ASCII is neither escaped into something else nor cut.
        P2PEvent e{3, 101, {Val{1.5}, Val{std::string("caf\xC3\xA9")}}};
        auto d = decodeP2P(wire(encode(e)));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->from, 3);
        EXPECT_EQ(d->message, 101);
        EXPECT_EQ(d->args, e.args);
    }
    {
        auto d = decodeChat(wire(encode(ChatEvent{4, "bobby", "hola", 65535})));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->from, 4);
        EXPECT_EQ(d->name, "bobby");
        EXPECT_EQ(d->text, "hola");
        EXPECT_EQ(d->colour, 65535);
    }
    {
        auto d = decodeSession(wire(encode(SessionEvent{11, 2})));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->session, 11);
        EXPECT_EQ(d->type, 2);
    }
    {
        std::vector<std::pair<std::int64_t, int>> list{{1, 1}, {7, 2}};
        EXPECT_EQ(decodeSessions(wire(encode(SessionsEvent{list})))->list, list);
    }
    {
        GameStoreEvent e{{{"Information", "ZOV Version", Val{161.0}}, {"News", "Line", Val{std::string("hi")}}}};
        auto d = decodeGameStore(wire(encode(e)));
        ASSERT_TRUE(d);
        // Asserted before the rows are indexed below, since indexing past the end would be
        // undefined.
        ASSERT_EQ(d->store.size(), 2u);
        EXPECT_EQ(d->store[0].section, "Information");
        EXPECT_EQ(d->store[0].key, "ZOV Version");
        EXPECT_EQ(d->store[0].value, Val{161.0});
        EXPECT_EQ(d->store[1].value, Val{std::string("hi")});
    }
    {
        // Half a day shows that the duration stays fractional; a trip through an integer would
        // give 2.
        auto d = decodeBanned(wire(encode(BannedEvent{"spam", 2.5})));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->reason, "spam");
        EXPECT_EQ(d->daysLeft, 2.5);
    }
}

TEST(EventsTest, MalformedEventsDecodeToNothing) {
    // Each entry is valid JSON, so parsing succeeds and the refusal has to come from the decoders.
    // The array entry has no fields at all, so a decoder must cope with a body that is not an
    // object before it looks up the event's name.
    const char* bad[] = {
        R"({"e":"join","p":"x"})",   R"({"e":"leave"})",           R"({"e":"vals","p":1})",
        R"({"e":"vals","p":1,"vals":[1]})", R"({"e":"p2p","from":1})", R"({"e":"chat","text":5})",
        R"({"e":"session","session":1.5})", R"([1,2])",             R"({"e":"err"})",
    };
    for (const char* text : bad) {
        json j = json::parse(text);
        // The chain stops at the first decoder that accepts, so one wrong acceptance is enough to
        // fail. A decoder that throws fails the test as well.
        EXPECT_FALSE(decodeJoin(j) || decodeLeave(j) || decodeVals(j) || decodeP2P(j) || decodeChat(j) ||
                     decodeSession(j) || decodeError(j))
            << text;
    }
    // Another event's name never decodes as this one.
    EXPECT_FALSE(decodeLeave(encode(JoinEvent{1, "a", 0, {}})));
}

}  // namespace

namespace {

TEST(FrameValsTest, BothDirectionsRoundTripExactly) {
    std::vector<FrameVal> set{{0, 1234.5}, {1, -0.25}, {11, 16777215}};
    auto d = decodeBinarySet(encodeBinarySet(set));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 3u);
    for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ((*d)[i].key, set[i].key);
        EXPECT_EQ((*d)[i].value, set[i].value);
    }
    // One leading byte for the kind of frame, then nine per value: a one-byte key and an
    // eight-byte double. Three values make 1 + 9 * 3 = 28 bytes.
    EXPECT_EQ(encodeBinarySet(set).size(), 1 + 9 * set.size());

    // Only numeric frame keys travel as binary; a text or a session key is left out.
    std::vector<ValsEvent> events{{5, {{"x", 1.0 / 3}, {"y", 1e15}}},
                                  {(std::int64_t{1} << 40) + 7, {{"image_blend", 255.0}, {"room", 3.0}}},
                                  {9, {{"sprite_index", std::string("spr")}}}};
    auto back = decodeBinaryVals(encodeBinaryVals(events));
    ASSERT_TRUE(back);
    // Three events go in and two come out: player 9 has just a text value, so no record is left
    // for it.
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].player, 5);
    // 1.0 / 3 is rounded to the nearest double, so equality holds only if the full precision
    // travels; a float would lose digits.
    EXPECT_EQ((*back)[0].vals, events[0].vals);
    EXPECT_EQ((*back)[1].player, (std::int64_t{1} << 40) + 7);
    EXPECT_EQ((*back)[1].vals, (ValMap{{"image_blend", 255.0}}));
    // A lone kind byte is a valid frame with no records, unlike the set frame below, where the
    // same length is refused.
    EXPECT_EQ(decodeBinaryVals(std::string(1, char(kBinaryVals)))->size(), 0u);
}

TEST(FrameValsTest, MalformedFramesDecodeToNothing) {
    std::string good = encodeBinarySet({{0, 1}, {1, 2}});
    // The encoder writes NaN, repeated keys and a key equal to kFrameKeyCount without complaint,
    // so these frames have the right length and it is the decoder that must refuse their contents.
    std::string nan = encodeBinarySet({{0, std::numeric_limits<double>::quiet_NaN()}});
    std::string repeat = encodeBinarySet({{0, 1}, {0, 2}});
    std::string badKey = encodeBinarySet({{static_cast<std::uint8_t>(kFrameKeyCount), 1}});
    // Besides the bad contents, this covers an empty frame, a kind byte with no values, 18 bytes
    // where 19 are needed, and a good body behind the other kind byte.
    for (const std::string& f : {std::string(), std::string(1, char(kBinarySet)), good.substr(0, good.size() - 1),
                                 std::string(1, char(kBinaryVals)) + good.substr(1), nan, repeat, badKey})
        EXPECT_FALSE(decodeBinarySet(f)) << f.size();

    std::string rec = encodeBinaryVals({{5, {{"x", 1.0}, {"y", 2.0}}}});
    // Nine bytes are the kind and the eight-byte player; the zero after them is the number of
    // values, so this record announces none and must be refused.
    std::string zero = rec.substr(0, 9) + std::string(1, '\0');
    zero[9] = 0;
    for (const std::string& f : {std::string(), rec.substr(0, rec.size() - 3), rec.substr(0, 5), zero,
                                 std::string(1, char(kBinarySet)) + rec.substr(1)})
        EXPECT_FALSE(decodeBinaryVals(f)) << f.size();
}

}  // namespace
