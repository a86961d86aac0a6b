#pragma once
// The login room: two desktop fields typed on the physical keyboard, or two
// Android pages typed on the on-screen keyboard, the labels, and the result
// script zov_login_enter. Also the registration room's RegisterObj.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

constexpr int kLoginFieldCap = 30;           // characters
constexpr int kLoginFinishScript = 149;      // zov_login_enter
constexpr gd::Colour kLogoutFadeColour = gd::makeColour(10, 13, 22);

// What every field and page shares: its text, what it draws, the caret.
class LoginField : public gd::Instance {
public:
    std::string text;
    std::string shown;
    int caret = 1;
    int caretTimer = 20;

    void onDraw() override;
    // The caret flips every 21 frames.
    void blink();
    // Whether the point (room coordinates) lies on the field.
    bool under(double px, double py) const;
    bool heldOver() const;  // left button or a touch held over it
    bool drawsCaret = false;
};

class LoginTitle : public gd::Instance {
public:
    void onCreate() override;
    void onDraw() override;
};

class LoginUsername : public LoginField {
public:
    void onCreate() override;
    void onEndStep() override;
};

class LoginPassword : public LoginField {
public:
    void onCreate() override;
    void onEndStep() override;
    // Takes what was typed into the focused, editable field (the 30-character rule); the
    // same text however often it is called in a frame.
    const std::string& takeTyped();
};

class AndroidUsername : public LoginField {
public:
    void onCreate() override;
    void onEndStep() override;
    void onKeyPress(int key) override;
};

class AndroidPassword : public LoginField {
public:
    void onCreate() override;
    void onEndStep() override;
    void onKeyPress(int key) override;
};

class LoginButton : public gd::Instance {
public:
    gd::Colour textColour = gd::kWhite;
    int hovered = 0;
    void onCreate() override;
    void onStep() override;
    void onDraw() override;
};

class LoginRegister : public gd::Instance {
public:
    void onStep() override;
    void onDraw() override;
    bool under(double px, double py) const;
};

// The registration room: the service client's own window; closing it restarts the game.
class RegisterObj : public gd::Instance {
public:
    void onCreate() override;
    void onStep() override;
    void onDraw() override {}
};

// The login result (script 149): code 0 logged in, 6 already logged in, 7 banned
// (text: a JSON object with "reason" and "days_left"), anything else failed.
void zov_login_enter(gd::Game& game, int code, const std::string& text);

// The ban answer's reason and days; a malformed or incomplete answer gives "" and 0.
struct BanAnswer {
    gd::Value reason = "";
    double days = 0;
};
BanAnswer parse_ban_answer(const std::string& text);

void register_login_screen(gd::Game& game);


}  // namespace gloam
