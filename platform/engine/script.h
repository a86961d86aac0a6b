#pragma once
// The input script format, in one place: the SDL recorder writes it, the headless runner
// reads it. One command per line, "FRAME COMMAND ARGS"; '#' starts a comment (not inside
// a "type" text). A malformed line is refused when the script is loaded, with its number.
//   down KEY | up KEY | press KEY      a key (press: down now, up two frames later)
//   type TEXT                          typed text, spaces kept
//   mouse X Y [left|right|middle down|up]
//   touch N X Y | untouch N            touch points 0..3
//   pad SLOT connect|disconnect | pad SLOT button NAME down|up | pad SLOT axis AXIS VALUE
//   set NAME VALUE                     a global value
//   room NUMBER [X Y]                  a room change, the avatar placed at X Y
//   create KIND X Y [FIELD=VALUE ...]  an instance, its fields set after its create
//   call SCRIPT [@KIND] [ARG ...]      a script by name, the first KIND instance as caller
//   battle MONSTER [MONSTER ...]       a battle against these kinds (names or object numbers)
// Values are numbers where they read as one, else texts; double quotes keep spaces.
#include <string>
#include <utility>
#include <vector>

#include "value.h"

namespace gd {

struct ScriptCommand {
    enum Op { Down, Up, Press, Type, Mouse, Touch, Untouch, PadConnect, PadDisconnect, PadButton, PadAxis, Set, Room,
              Create, Call, Battle };
    long long frame = 0;
    int line = 0;  // in its script, 0 for one made in code
    Op op = Down;
    int key = -1;            // Down, Up, Press
    std::string text;        // Type's text; Set's name; Create's kind; Call's script
    int index = -1;          // touch point, pad slot, mouse button (-1: a move only), pad button, room
    int axis = -1;
    bool down = false;       // mouse and pad buttons
    double x = 0, y = 0;     // Mouse, Touch, Room (hasPlace), Create; PadAxis value in x
    bool hasPlace = false;
    Value value;             // Set
    std::string caller;      // Call: the kind whose first instance is the caller, or empty
    std::vector<Value> args; // Call; Battle's monsters
    std::vector<std::pair<std::string, Value>> fields;  // Create
};

// Throws std::runtime_error("script line N: ...") on the first malformed line.
std::vector<ScriptCommand> parseScript(const std::string& text);
// One command without its frame ("press Z"); line names it in errors.
ScriptCommand parseCommand(const std::string& command, int line = 0);
// The text of one command without its frame, as parseCommand reads it back.
std::string encodeCommand(const ScriptCommand& c);
// A value as a script token: numbers as they are, texts quoted when they must be.
std::string encodeValue(const Value& v);

}  // namespace gd
