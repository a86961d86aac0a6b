/*
 * Converts between script text and ScriptCommand in both directions. parseScript takes the frame
 * number off each line and gives the remainder to parseCommand, which splits it into tokens and
 * fills the fields its command uses; encodeCommand and encodeValue write text in the same syntax.
 * The two directions must be changed together, above all the rules for quotes, '#' and '@'. Errors
 * go through fail, which throws, so parsing stops at the first bad line.
 */
#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "input.h"
#include "types.h"

namespace gd {

namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error(line > 0 ? "script line " + std::to_string(line) + ": " + what : "script: " + what);
}

// quoted outlives the quote marks, which are dropped from text: without it "12" in quotes could
// not be told from the number 12.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits on blanks; "a b" is one token, \" and \\ escape inside quotes.
std::vector<Token> tokens(const std::string& s, int line) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') {
            ++i;
            continue;
        }
        Token t;
        bool inQuote = false;
        // Quotes may open in the middle of a token, so name="a b" gives the single token name=a b
        // with quoted set. A pair of quotes with nothing between them still makes a token, an
        // empty one.
        while (i < s.size() && (inQuote || (s[i] != ' ' && s[i] != '\t'))) {
            char c = s[i++];
            if (c == '"') {
                inQuote = !inQuote;
                t.quoted = true;
            } else if (c == '\\' && inQuote && i < s.size()) {
                t.text += s[i++];
            } else {
                t.text += c;
            }
        }
        if (inQuote) fail(line, "unclosed quote");
        out.push_back(std::move(t));
    }
    return out;
}

// The whole text has to be used up, so 12x is refused, while forms strtod knows, such as 1e3 or
// 0x10, count as numbers. errno is cleared first because strtod sets it on a range error but does
// not reset it. out is left alone on failure.
bool readNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE) return false;
    out = d;
    return true;
}

// Quoting forces a text: 12 becomes a number, "12" the text 12.
Value valueOf(const Token& t) {
    double d;
    if (!t.quoted && readNumber(t.text, d)) return Value(d);
    return Value(t.text);
}

double number(const std::vector<Token>& t, size_t at, int line, const char* what) {
    double d;
    if (at >= t.size() || !readNumber(t[at].text, d)) fail(line, std::string("expected a number for ") + what);
    return d;
}

// Both lo and hi are allowed values. A fraction is refused, not rounded: 1.5 fails because it
// differs from 1, its value after the cast.
int whole(const std::vector<Token>& t, size_t at, int line, const char* what, int lo, int hi) {
    double d = number(t, at, line, what);
    if (d != static_cast<int>(d) || d < lo || d > hi)
        fail(line, std::string(what) + " must be " + std::to_string(lo) + ".." + std::to_string(hi) + ", not " +
                       t[at].text);
    return static_cast<int>(d);
}

bool upDown(const std::vector<Token>& t, size_t at, int line) {
    if (at >= t.size() || (t[at].text != "down" && t[at].text != "up")) fail(line, "expected down or up");
    return t[at].text == "down";
}

// Ten significant digits without trailing zeros: 0.5 stays 0.5, and a third is written as
// 0.3333333333.
std::string num(double d) {
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", d);
    return b;
}

}  // namespace

ScriptCommand parseCommand(const std::string& command, int line) {
    ScriptCommand c;
    c.line = line;
    std::string cmd = command.substr(0, command.find_first_of(" \t"));
    // Drops exactly one blank after the command word, so further leading spaces belong to the text
    // of a type command.
    std::string rest = cmd.size() < command.size() ? command.substr(cmd.size() + 1) : "";
    if (cmd == "type") {  // the text as it stands, spaces and '#' kept
        c.op = ScriptCommand::Type;
        c.text = rest;
        return c;
    }
    bool quote = false;  // '#' outside quotes starts a comment
    for (size_t i = 0; i < rest.size(); ++i) {
        // Steps over the escaped character, so that \" does not end the quoted part. This scan has
        // to agree with tokens on where quotes begin and end, or a '#' inside a text would cut the
        // line.
        if (rest[i] == '\\' && quote) ++i;
        else if (rest[i] == '"') quote = !quote;
        else if (rest[i] == '#' && !quote) {
            rest.resize(i);
            break;
        }
    }
    std::vector<Token> t = tokens(trim(rest), line);
    // Checks only the minimum count; the commands below read t[0] and the following tokens
    // directly and rely on this having thrown.
    auto need = [&](size_t n, const char* form) {
        if (t.size() < n) fail(line, cmd + " wants " + form);
    };
    if (cmd == "down" || cmd == "up" || cmd == "press") {
        need(1, "a key name");
        c.op = cmd == "down" ? ScriptCommand::Down : cmd == "up" ? ScriptCommand::Up : ScriptCommand::Press;
        c.key = keyFromName(t[0].text);
        if (c.key < 0) fail(line, "unknown key " + t[0].text);
    } else if (cmd == "touch") {
        need(3, "N X Y");
        c.op = ScriptCommand::Touch;
        c.index = whole(t, 0, line, "touch point", 0, kTouchPoints - 1);
        c.x = number(t, 1, line, "x");
        c.y = number(t, 2, line, "y");
    } else if (cmd == "untouch") {
        need(1, "N");
        c.op = ScriptCommand::Untouch;
        c.index = whole(t, 0, line, "touch point", 0, kTouchPoints - 1);
    } else if (cmd == "mouse") {
        need(2, "X Y [BUTTON down|up]");
        c.op = ScriptCommand::Mouse;
        c.x = number(t, 0, line, "x");
        c.y = number(t, 1, line, "y");
        // With two arguments index stays -1, which means a move without a button. A button without
        // a state counts as pressed: mouse 10 20 right gives index 1 and down true.
        if (t.size() > 2) {
            const std::string& b = t[2].text;
            c.index = b == "left" ? 0 : b == "right" ? 1 : b == "middle" ? 2 : -1;
            if (c.index < 0) fail(line, "unknown mouse button " + b);
            c.down = t.size() > 3 ? upDown(t, 3, line) : true;
        }
    } else if (cmd == "pad") {
        need(2, "SLOT connect|disconnect|button|axis ...");
        c.index = whole(t, 0, line, "pad slot", 0, kPadSlots - 1);
        const std::string& what = t[1].text;
        if (what == "connect" || what == "disconnect") {
            c.op = what == "connect" ? ScriptCommand::PadConnect : ScriptCommand::PadDisconnect;
        } else if (what == "button") {
            need(4, "SLOT button NAME down|up");
            c.op = ScriptCommand::PadButton;
            // index already holds the pad slot, so axis carries the button number here and the
            // axis number in the branch below.
            c.axis = padButtonFromName(t[2].text);
            if (c.axis < 0) fail(line, "unknown pad button " + t[2].text);
            c.down = upDown(t, 3, line);
        } else if (what == "axis") {
            need(4, "SLOT axis AXIS VALUE");
            c.op = ScriptCommand::PadAxis;
            c.axis = whole(t, 2, line, "pad axis", 0, 3);
            c.x = number(t, 3, line, "axis value");
        } else {
            fail(line, "unknown pad command " + what);
        }
    } else if (cmd == "set") {
        need(1, "NAME VALUE");
        c.op = ScriptCommand::Set;
        c.text = t[0].text;
        // The value is the rest of the line: a number, a quoted text, or bare words.
        std::string v = trim(trim(rest).substr(t[0].text.size()));
        double d;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') c.value = Value(v.substr(1, v.size() - 2));
        else if (readNumber(v, d)) c.value = Value(d);
        else c.value = Value(v);
    } else if (cmd == "room") {
        need(1, "NUMBER [X Y]");
        c.op = ScriptCommand::Room;
        c.index = whole(t, 0, line, "room", 0, 1000000);
        if (t.size() >= 3) {
            c.hasPlace = true;
            c.x = number(t, 1, line, "x");
            c.y = number(t, 2, line, "y");
        }
    } else if (cmd == "create") {
        need(3, "KIND X Y [FIELD=VALUE ...]");
        c.op = ScriptCommand::Create;
        c.text = t[0].text;
        c.x = number(t, 1, line, "x");
        c.y = number(t, 2, line, "y");
        for (size_t k = 3; k < t.size(); ++k) {
            // The first '=' divides the token, so a value may contain more of them: a=b=c sets
            // field a to b=c. An empty field name is refused, an empty value is not.
            size_t eq = t[k].text.find('=');
            if (eq == std::string::npos || eq == 0)
                fail(line, "expected FIELD=VALUE, not " + t[k].text);
            // Carries the quoted mark over to the value part, so hp=12 gives a number and hp="12"
            // a text.
            Token v{t[k].text.substr(eq + 1), t[k].quoted};
            c.fields.emplace_back(t[k].text.substr(0, eq), valueOf(v));
        }
    } else if (cmd == "call") {
        need(1, "SCRIPT [@KIND] [ARG ...]");
        c.op = ScriptCommand::Call;
        c.text = t[0].text;
        size_t k = 1;
        // Only an unquoted first argument can name the caller: call heal @hero 5 has caller hero
        // and the single argument 5, while "@hero" in quotes is passed on as a text.
        if (k < t.size() && !t[k].quoted && t[k].text.size() > 1 && t[k].text[0] == '@') c.caller = t[k++].text.substr(1);
        for (; k < t.size(); ++k) c.args.push_back(valueOf(t[k]));
    } else if (cmd == "battle") {
        need(1, "MONSTER [MONSTER ...]");
        c.op = ScriptCommand::Battle;
        for (const Token& m : t) c.args.push_back(valueOf(m));
    } else {
        fail(line, "unknown command " + cmd);
    }
    return c;
}

std::vector<ScriptCommand> parseScript(const std::string& text) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // getline leaves the '\r' of a Windows line ending in place. trim would drop it, but type
        // reads from raw and would take it as typed text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string t = trim(raw);
        if (t.empty() || t[0] == '#') continue;
        size_t sp = t.find_first_of(" \t");
        std::string frameText = t.substr(0, sp);
        double f;
        // The frame must be a whole number of at least 0 with a command after it; a line holding
        // only a number is refused because sp is npos.
        if (!readNumber(frameText, f) || f < 0 || f != static_cast<long long>(f) || sp == std::string::npos)
            fail(lineNo, "expected FRAME COMMAND");
        std::string command = t.substr(sp + 1);
        command = command.substr(command.find_first_not_of(" \t"));
        if (command.rfind("type", 0) == 0 && (command.size() == 4 || command[4] == ' ')) {
            // Typed text keeps its trailing spaces: take it from the untrimmed line.
            size_t at = raw.find("type");
            command = "type " + (at + 5 <= raw.size() ? raw.substr(at + 5) : std::string());
            if (command == "type ") command = "type";
        }
        ScriptCommand c = parseCommand(command, lineNo);
        c.frame = static_cast<long long>(f);
        out.push_back(std::move(c));
    }
    return out;
}

std::string encodeValue(const Value& v) {
    if (v.isNumber()) return num(v.num());
    const std::string& s = v.text();
    double d;
    // Quotes go around whatever would read back differently: an empty text, one that looks like a
    // number, and one with characters the parser treats specially. A bare @hero, for instance,
    // could be taken as the caller of a call.
    bool plain = !s.empty() && !readNumber(s, d) && s.find_first_of(" \t\"\\#=@") == std::string::npos;
    if (plain) return s;
    std::string out = "\"";
    for (char ch : s) {
        // Only these two characters need a backslash, matching what tokens undoes: a"b is written
        // as "a\"b".
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string encodeCommand(const ScriptCommand& c) {
    static constexpr const char* kButtons[] = {"left", "right", "middle"};
    switch (c.op) {
        case ScriptCommand::Down: return "down " + keyName(c.key);
        case ScriptCommand::Up: return "up " + keyName(c.key);
        case ScriptCommand::Press: return "press " + keyName(c.key);
        case ScriptCommand::Type: return "type " + c.text;
        case ScriptCommand::Mouse: {
            std::string s = "mouse " + num(c.x) + " " + num(c.y);
            // An index outside 0 to 2 marks a plain move and is written without a button, as
            // parseCommand expects it.
            if (c.index >= 0 && c.index < 3) s += std::string(" ") + kButtons[c.index] + (c.down ? " down" : " up");
            return s;
        }
        case ScriptCommand::Touch: return "touch " + std::to_string(c.index) + " " + num(c.x) + " " + num(c.y);
        case ScriptCommand::Untouch: return "untouch " + std::to_string(c.index);
        case ScriptCommand::PadConnect: return "pad " + std::to_string(c.index) + " connect";
        case ScriptCommand::PadDisconnect: return "pad " + std::to_string(c.index) + " disconnect";
        case ScriptCommand::PadButton:
            return "pad " + std::to_string(c.index) + " button " + padButtonName(c.axis) + (c.down ? " down" : " up");
        case ScriptCommand::PadAxis: {
            char b[64];
            // Axis values are rounded to four decimals, so 0.5 is written as 0.5000.
            std::snprintf(b, sizeof b, "pad %d axis %d %.4f", c.index, c.axis, c.x);
            return b;
        }
        case ScriptCommand::Set: {
            if (c.value.isNumber()) return "set " + c.text + " " + num(c.value.num());
            return "set " + c.text + " \"" + c.value.text() + "\"";
        }
        case ScriptCommand::Room:
            return "room " + std::to_string(c.index) + (c.hasPlace ? " " + num(c.x) + " " + num(c.y) : "");
        case ScriptCommand::Create: {
            std::string s = "create " + c.text + " " + num(c.x) + " " + num(c.y);
            for (const auto& [f, v] : c.fields) s += " " + f + "=" + encodeValue(v);
            return s;
        }
        case ScriptCommand::Battle: {
            std::string s = "battle";
            for (const Value& v : c.args) s += " " + encodeValue(v);
            return s;
        }
        case ScriptCommand::Call: {
            std::string s = "call " + c.text;
            // The caller has to come before the arguments, since parseCommand looks for '@' only
            // in the first place after the script name.
            if (!c.caller.empty()) s += " @" + c.caller;
            for (const Value& v : c.args) s += " " + encodeValue(v);
            return s;
        }
    }
    return "";
}

}  // namespace gd
