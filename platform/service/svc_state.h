#pragma once
// What the svc_ glue keeps per game: the client, the
// configuration the game set, the other players' instances and the widgets.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client.h"
#include "svc.h"
#include "platform/engine/types.h"

namespace gd {
class Game;
}

namespace gd::service {

struct WindowTheme {
    std::map<std::string, double> colours;   // "c_background1", "c_border", "c_text", ...
    int titleFont = -1, textFont = -1, smallFont = -1;
    Colour colour(const std::string& name, Colour fallback) const {
        auto it = colours.find(name);
        return it == colours.end() ? fallback : static_cast<Colour>(it->second);
    }
};

// The chat box: the log and, while typing, a line with the own name. Enter starts
// typing and Enter sends through svc_chat_send.
struct ChatBox {
    bool shown = false;
    bool clientDraws = true;
    bool typing = false;
    int font = -1;
    Colour text = kWhite, background = kBlack;
    double backgroundAlpha = 0.5;
    int view = 0;
    double top = 0, height = -1;

    void update(Game& g, Client& c);
    void draw(Game& g, const Client& c) const;
};

// The registration window: user name, e-mail, password twice; shows the game's
// registration texts for refused attempts.
struct RegisterWindow {
    static constexpr int kFields = 4;
    static constexpr std::size_t kMaxField = 64;
    bool open = false;
    bool waiting = false;
    int focus = 0;
    std::array<std::string, kFields> fields;
    std::string message;

    void show(Game& g);
    void update(Game& g, Client& c);
    void finished(Game& g, int code);
    void draw(Game& g, const WindowTheme& theme) const;
};

struct SvcState {
    Client client;
    int hostObject = -1;
    std::set<int> syncable;
    int selfObject = -1, otherObject = -1;
    bool syncSprite = false, syncFrame = false;
    bool hideErrors = false, allowGuest = true, messageReporting = true;
    WindowTheme theme;
    int hookP2P = 0, hookSession = 0, hookChatVerify = 0, hookLost = 0, hookTransaction = 0, hookLogin = 0;

    struct Avatar {
        int instance = -1;
        int kind = -1;
        double x = 0, y = 0, frame = -1;
        bool placed = false;
    };
    std::map<std::int64_t, Avatar> avatars;
    bool creatingHost = false;

    ChatBox chat;
    RegisterWindow registration;
    PeerLog peerLog;

    SvcState();
    ~SvcState();
};

}  // namespace gd::service
