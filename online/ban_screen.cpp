/*
 * Draws the ban room as a backdrop at double size with two outlined texts over it. The texts are
 * rebuilt on every GUI draw from the globals `__ban_reason` and `__ban_duration`, which the login
 * result stores before it fades to this room.
 */
#include "online/ban_screen.h"

#include "core/draw_helpers.h"

namespace gloam {

namespace {

constexpr const char* kBlankReason = "ERROR: Reason is blank, Please try ask one of our admin for the reason.";
constexpr int kShownChars = 100;

void setTextState(gd::Game& g) {
    g.setFont("bit");
    g.setColour(gd::kWhite);
    g.setAlpha(1);
    g.setHAlign(gd::HAlign::Center);
    g.setVAlign(gd::VAlign::Middle);
}
// Alignment is shared drawing state, so both text draws put it back to left and top for whatever
// is drawn next.
void resetAlign(gd::Game& g) {
    g.setHAlign(gd::HAlign::Left);
    g.setVAlign(gd::VAlign::Top);
}

}  // namespace

std::string ban_reason_text(gd::Game& game) {
    game.setFont("bit");
    std::string reason = game.globalOr("__ban_reason", "").str();
    if (reason.empty() || reason == ".") reason = kBlankReason;
    // The quotes are added before wrapping, so they count towards the width. The cut comes last:
    // inserted "#" breaks use up some of the 100 characters, and a longer reason loses its closing
    // quote.
    const std::string wrapped = string_wordwrap_width(game, "\"" + reason + "\"", 400, "#", true);
    return gd::substr1(wrapped, 1, kShownChars);
}

std::string ban_duration_text(gd::Game& game) {
    game.setFont("bit");
    return string_wordwrap_width(game, "(" + game.globalOr("__ban_duration", 0).str() + " days left).", 300, "#", true);
}

void BanMenu::onCreate() {
    if (sprite_index == gd::kNoSprite) sprite_index = game().spriteNumber("sprBanMenu");
}

void BanMenu::onDrawGui() { game().drawSpriteExt(sprite_index, image_index, x, y, 2, 2, 0, gd::kWhite, 1); }

void BanReason::onDrawGui() {
    gd::Game& g = game();
    setTextState(g);
    draw_text_outline(g, x, y, ban_reason_text(g));
    resetAlign(g);
}

void BanDuration::onDrawGui() {
    gd::Game& g = game();
    setTextState(g);
    draw_text_outline(g, x, y, ban_duration_text(g));
    resetAlign(g);
}

void register_ban_screen(gd::Game& game) {
    game.addKind<BanMenu>("BanMenu");
    game.addKind<BanReason>("BanReason");
    game.addKind<BanDuration>("BanDuration");
}

}  // namespace gloam
