#pragma once
// The peer messages between clients, named once: every sender and the one receiver
// (online/zov_session.cpp) take the numbers from here, so they cannot disagree.
#include <cstdint>
#include <string_view>

namespace gloam::peer {

// PeerMessage numbers. Numbers not listed are never sent and are ignored when received.
enum Message : int {
    bubble_chat = 1,
    pvp_challenge = 6,
    pvp_accept = 7,
    pvp_accept_ack = 8,
    pvp_begin_guest = 10,
    pvp_begin_host = 11,
    pvp_damage_taken = 12,
    pvp_healed = 13,
    pvp_turn = 14,
    pvp_talk = 20,
    pvp_spare_offer = 21,
    pvp_spare_end = 22,
    tp_request = 100,
    tp_goto = 101,
    ping_echo = 102,
};

// The target that reaches every logged-in player.
inline constexpr std::int64_t kEveryPlayer = -2;

struct MessageInfo {
    Message number;
    std::string_view name;
};

inline constexpr MessageInfo kCatalogue[] = {
    {bubble_chat, "bubble_chat"},         {pvp_challenge, "pvp_challenge"},
    {pvp_accept, "pvp_accept"},           {pvp_accept_ack, "pvp_accept_ack"},
    {pvp_begin_guest, "pvp_begin_guest"}, {pvp_begin_host, "pvp_begin_host"},
    {pvp_damage_taken, "pvp_damage_taken"}, {pvp_healed, "pvp_healed"},
    {pvp_turn, "pvp_turn"},               {pvp_talk, "pvp_talk"},
    {pvp_spare_offer, "pvp_spare_offer"}, {pvp_spare_end, "pvp_spare_end"},
    {tp_request, "tp_request"},           {tp_goto, "tp_goto"},
    {ping_echo, "ping_echo"},
};

// The catalogue's name of a number, or "" for a number no client sends.
constexpr std::string_view message_name(int number) {
    for (const MessageInfo& m : kCatalogue)
        if (m.number == number) return m.name;
    return {};
}

}  // namespace gloam::peer
