// The client's own widgets, drawn through the engine: the chat box and the registration window.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/game.h"
#include "svc_state.h"

namespace gd::service {

// ---------------- chat box ----------------

void ChatBox::update(Game& g, Client& c) {
    // Typing ends as soon as the box is hidden or the client is logged out, so an unfinished line
    // is dropped and the next Enter starts a new one.
    if (!shown || !c.isLoggedIn()) {
        typing = false;
        return;
    }
    Input& in = g.input();
    if (!in.pressed(vk::Enter)) return;
    if (!typing) {
        typing = true;
        // Whatever the keyboard buffer gathered before this Enter would otherwise show up as the
        // start of the message.
        in.keyboardString.clear();
        return;
    }
    // The buffer is copied before it is cleared, and an empty line just ends typing without
    // sending anything.
    std::string line = in.keyboardString;
    in.keyboardString.clear();
    typing = false;
    if (!line.empty()) c.chatSend(line, static_cast<double>(text));
}

// Does not test shown, so the caller decides whether to draw. The font, colour, alpha and
// alignments are saved first and put back at the end, because the drawing around this call shares
// them.
void ChatBox::draw(Game& g, const Client& c) const {
    const View& v = g.view(view);
    double left = v.x, boxTop = v.y + top, h = height < 0 ? v.h : height;
    int oldFont = g.font();
    Colour oldColour = g.colour();
    double oldAlpha = g.alpha();
    HAlign oldH = g.hAlign();
    VAlign oldV = g.vAlign();

    if (backgroundAlpha > 0) {
        g.setColour(background);
        g.setAlpha(backgroundAlpha);
        g.drawRect(left, boxTop, left + v.w, boxTop + h, false);
    }
    g.setFont(font);
    g.setHAlign(HAlign::Left);
    g.setVAlign(VAlign::Top);
    // The floor of 8 keeps the step upwards positive: with a text height of 0 the loop over the
    // log would never leave the box and would draw every entry at the same place.
    double lineH = std::max(8.0, g.textHeight("Ag"));
    // Lines are placed from the bottom up, newest first, until one would start above the box. With
    // boxTop 0, h 100 and lineH 16 they start at 82, 66, 50, 34, 18 and 2, so six fit; a line
    // being typed takes the lowest place.
    double y = boxTop + h - lineH - 2;
    if (typing) {
        g.drawTextColour(left + 4, y, c.selfName() + ": " + g.input().keyboardString + "_", text, 1);
        y -= lineH;
    }
    const auto& log = c.chatLog();
    for (auto it = log.rbegin(); it != log.rend() && y >= boxTop; ++it, y -= lineH) {
        std::string shown = it->name.empty() ? it->text : it->name + ": " + it->text;
        g.drawTextColour(left + 4, y, shown, static_cast<Colour>(it->colour), 1);
    }
    g.setFont(oldFont);
    g.setColour(oldColour);
    g.setAlpha(oldAlpha);
    g.setHAlign(oldH);
    g.setVAlign(oldV);
}

// ---------------- registration window ----------------

namespace {
// Same order as RegisterWindow::fields and as the arguments of registerAccount; fields from
// kPasswordFrom on are drawn masked.
constexpr const char* kLabels[RegisterWindow::kFields] = {"User name", "E-mail", "Password", "Password again"};
constexpr int kPasswordFrom = 2;
constexpr double kWidth = 300, kRowH = 36, kPad = 12;
}  // namespace

// Starts every attempt from blank fields. The keyboard buffer is emptied too, since update copies
// it into the focused field.
void RegisterWindow::show(Game& g) {
    open = true;
    waiting = false;
    focus = 0;
    fields = {};
    message.clear();
    g.input().keyboardString.clear();
}

// The focused field is edited through the engine's keyboard buffer, which is copied into it on
// each call. Escape is tested before waiting, so the window can be closed while an answer is
// pending.
void RegisterWindow::update(Game& g, Client& c) {
    Input& in = g.input();
    if (in.pressed(vk::Escape)) {
        open = false;
        in.keyboardString.clear();
        return;
    }
    // Until finished clears waiting, the fields stay as they were submitted and no second request
    // can start.
    if (waiting) return;
    if (in.keyboardString.size() > kMaxField) in.keyboardString.resize(kMaxField);
    fields[focus] = in.keyboardString;
    bool next = in.pressed(vk::Tab) || in.pressed(vk::Enter);
    if (!next) return;
    // Tab and Enter both move on from the first three fields; on the last one Enter submits and
    // Tab goes back to the first.
    if (focus + 1 < kFields && !(in.pressed(vk::Enter) && focus == kFields - 1)) {
        focus = (focus + 1) % kFields;
        // The buffer must be loaded with the newly focused field's text, or the next update would
        // overwrite that field with the text of the one just left.
        in.keyboardString = fields[focus];
        return;
    }
    if (in.pressed(vk::Enter)) {
        waiting = true;
        message.clear();
        c.registerAccount(fields[0], fields[1], fields[2], fields[3]);
    } else {
        focus = 0;
        in.keyboardString = fields[focus];
    }
}

// Code 1 closes the window. Other codes keep it open with the entered text intact, so the player
// can correct it from the first field.
void RegisterWindow::finished(Game& g, int code) {
    waiting = false;
    if (code == 1) {   // registered: the window closes without showing its text
        open = false;
        g.input().keyboardString.clear();
        return;
    }
    // A negative script number means the game has no text script of this name, and the plain code
    // is shown instead.
    if (g.scriptNumber("zov_register_error_tostring") >= 0)
        message = g.callScript("zov_register_error_tostring", {Value(code)}).str();
    else
        message = "Unknown errorcode " + std::to_string(code);
    focus = 0;
    g.input().keyboardString = fields[focus];
}

// The text cut at spaces into lines no wider than width (a word wider than that stands alone).
static std::vector<std::string> wrapped(const Game& g, const std::string& text, int font, double width) {
    std::vector<std::string> lines;
    std::string line, word;
    // Moves the collected word onto the current line, or starts a new line when it no longer fits.
    // If "aa bb" fits and "aa bb cc" does not, the result is "aa bb" and "cc". An empty word is
    // ignored, so repeated spaces collapse into one.
    auto put = [&] {
        if (word.empty()) return;
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && g.textWidth(longer, font) > width) {
            lines.push_back(line);
            longer = word;
        }
        line = longer;
        word.clear();
    };
    for (char ch : text) {
        if (ch == ' ') put();
        else word += ch;
    }
    // The last word has no space after it and needs its own put; empty text yields no lines.
    put();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void RegisterWindow::draw(Game& g, const WindowTheme& theme) const {
    const View& v = g.view(0);
    // a long error grows the panel by its extra lines rather than running past its edge
    const std::vector<std::string> error = wrapped(g, message, theme.smallFont, kWidth - 2 * kPad);
    const double lineH = g.textHeight("A", theme.smallFont);
    // The base height is 36 + 180 + 20 = 236, which includes room for one error line. Three lines
    // of height 12 add 24, giving 260. The cast to int comes before the subtraction because an
    // unsigned size of 0 would wrap around.
    double h = kPad * 3 + kRowH * (kFields + 1) + 20 + lineH * std::max(0, static_cast<int>(error.size()) - 1);
    double left = v.x + (v.w - kWidth) / 2, top = v.y + (v.h - h) / 2;
    int oldFont = g.font();
    Colour oldColour = g.colour();
    double oldAlpha = g.alpha();
    HAlign oldH = g.hAlign();
    VAlign oldV = g.vAlign();

    g.setAlpha(1);
    g.setColour(theme.colour("c_background1", makeColour(76, 76, 255)));
    g.drawRect(left, top, left + kWidth, top + h, false);
    g.setColour(theme.colour("c_border", kWhite));
    g.drawRect(left, top, left + kWidth, top + h, true);
    Colour textColour = theme.colour("c_text", kWhite);
    g.setHAlign(HAlign::Left);
    g.setVAlign(VAlign::Top);
    g.setFont(theme.titleFont);
    g.drawTextColour(left + kPad, top + kPad, "Register", textColour, 1);
    double y = top + kPad + kRowH;
    for (int i = 0; i < kFields; ++i, y += kRowH) {
        g.setFont(theme.smallFont);
        g.drawTextColour(left + kPad, y, kLabels[i], textColour, 1);
        double fy = y + 14;  // two pixels clear below the label
        g.setColour(i == focus ? theme.colour("c_selection", 13421772) : theme.colour("c_button1", kBlack));
        g.drawRect(left + kPad, fy, left + kWidth - kPad, fy + 18, false);
        g.setColour(theme.colour("c_border", kWhite));
        g.drawRect(left + kPad, fy, left + kWidth - kPad, fy + 18, true);
        // The mask has one star per byte of the field, and the cursor is added afterwards so that
        // it stays readable.
        std::string shown = i >= kPasswordFrom ? std::string(fields[i].size(), '*') : fields[i];
        if (i == focus && !waiting) shown += "|";
        g.setFont(theme.textFont);
        g.drawTextColour(left + kPad + 4, fy + 2, shown, i == focus ? kBlack : textColour, 1);
    }
    g.setFont(theme.smallFont);
    // After the loop y lies just below the last field, where the error lines begin; the key hints
    // are placed from the bottom edge and so move down with the extra height.
    for (size_t i = 0; i < error.size(); ++i) g.drawTextColour(left + kPad, y + lineH * i, error[i], kRed, 1);
    g.drawTextColour(left + kPad, top + h - kPad - 10, waiting ? "..." : "Tab: next field   Enter: register   Esc: close",
                     textColour, 1);
    g.setFont(oldFont);
    g.setColour(oldColour);
    g.setAlpha(oldAlpha);
    g.setHAlign(oldH);
    g.setVAlign(oldV);
}

}  // namespace gd::service
