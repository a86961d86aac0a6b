/*
 * Drives a game from timed script commands and records chosen frames as JSON. Commands wait in a
 * multimap ordered by frame; pollInput() takes out those that are due and apply() turns each into
 * input or a direct change to the game. After drawing, present() builds a snapshot from the game
 * state, the draw commands and the new sound log entries, and appends it to the dump. waitFrame()
 * delays the loop only in realtime mode.
 */
#include "headless.h"

#include <thread>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/game.h"

namespace gd {

using nlohmann::json;

namespace {
json valueJson(const Value& v) { return v.isNumber() ? json(v.num()) : json(v.text()); }

}  // namespace

void HeadlessBackend::loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read script " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    addScript(ss.str());
}

void HeadlessBackend::addScript(const std::string& text) {
    // Commands for the same frame keep the order in which they were added, as a multimap places
    // equal keys behind earlier ones.
    for (ScriptCommand& c : parseScript(text)) commands_.emplace(c.frame, std::move(c));
}

void HeadlessBackend::addCommand(long long frame, const std::string& command) {
    ScriptCommand c = parseCommand(command);
    // The frame passed in decides when the command runs, whatever the parser put there.
    c.frame = frame;
    commands_.emplace(frame, std::move(c));
}

bool HeadlessBackend::pollInput(Game& game) {
    // Runs before the due commands are looked up, so a command the callback adds for the coming
    // frame still runs in it.
    if (beforeFrame_) beforeFrame_(game);
    long long next = game.frame() + 1;  // the frame about to run
    // Also takes commands for frames already past, so one added late runs at the next poll instead
    // of being lost.
    auto end = commands_.upper_bound(next);
    // Copied out and erased before any of them runs, because apply() can insert into commands_
    // while this list is being worked through.
    std::vector<ScriptCommand> due;
    for (auto it = commands_.begin(); it != end; ++it) due.push_back(it->second);
    commands_.erase(commands_.begin(), end);
    for (const ScriptCommand& c : due) apply(game, c);
    return true;
}

void HeadlessBackend::apply(Game& game, const ScriptCommand& c) {
    Input& input = game.input();
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("script line " + std::to_string(c.line) + ": " + what);
    };
    switch (c.op) {
        case ScriptCommand::Down:
        case ScriptCommand::Press:
            input.keyDown(c.key);
            if (c.key == vk::Backspace) input.backspace();  // as a live key edits the buffer
            if (c.op == ScriptCommand::Press) {
                ScriptCommand up = c;
                up.op = ScriptCommand::Up;
                // The press belongs to frame() + 1, so this releases the key one frame later. With
                // frame() at 9, the key goes down for frame 10 and up for frame 11.
                up.frame = game.frame() + 2;
                commands_.emplace(up.frame, up);
            }
            break;
        case ScriptCommand::Up: input.keyUp(c.key); break;
        case ScriptCommand::Type: input.typeText(c.text); break;
        case ScriptCommand::Touch: input.touch(c.index, c.x, c.y); break;
        case ScriptCommand::Untouch: input.untouch(c.index); break;
        case ScriptCommand::Mouse:
            input.mouseMove(c.x, c.y);
            // A negative index moves the mouse without touching a button.
            if (c.index >= 0) input.mouseButton(c.index, c.down);
            break;
        case ScriptCommand::PadConnect: input.padConnect(c.index, true); break;
        case ScriptCommand::PadDisconnect: input.padConnect(c.index, false); break;
        // For this command the axis field carries the button number, in the order of the PadButton
        // enum.
        case ScriptCommand::PadButton: input.padButton(c.index, static_cast<PadButton>(c.axis), c.down); break;
        case ScriptCommand::PadAxis: input.padAxis(c.index, c.axis, c.x); break;
        case ScriptCommand::Set: game.global(c.text) = c.value; break;
        case ScriptCommand::Room:
            game.gotoRoom(c.index);
            // Without a place in the command, the players' positions are left alone. With one,
            // every "Player" instance gets the same position.
            if (c.hasPlace)
                for (Instance* p : game.all("Player")) {
                    p->x = c.x;
                    p->y = c.y;
                }
            break;
        case ScriptCommand::Create: {
            if (!game.kind(c.text)) fail("unknown object kind " + c.text);
            Instance* i = game.create(c.text, c.x, c.y);
            // The new instance may be missing or already dead by now, and then there is nothing to
            // apply the settings to.
            if (i && i->alive()) game.applySettings(*i, c.fields);
            break;
        }
        case ScriptCommand::Call: {
            int n = game.scriptNumber(c.text);
            // A name can have a number without a registered function, so both are checked before
            // the call.
            if (n < 0 || !game.hasScript(n)) fail("unknown script " + c.text);
            Instance* self = nullptr;
            if (!c.caller.empty()) {
                if (!game.kind(c.caller)) fail("unknown object kind " + c.caller);
                // With several instances of the caller kind, the script runs as the one first()
                // returns. Without a caller in the command, self stays null.
                self = game.first(c.caller);
                if (!self) fail("no instance of " + c.caller + " to call " + c.text);
            }
            game.callScript(n, c.args, self);
            break;
        }
        case ScriptCommand::Battle: {
            // The monsters go on the enemy list and the battle starts as a starter starts it.
            std::vector<Value> numbers;
            // All monsters are resolved before the script is called, so one bad entry throws
            // before any battle is requested. An entry may be a kind's number or its name, and a
            // kind with a negative number is refused.
            for (const Value& m : c.args) {
                const Kind* k = m.isNumber() ? game.kindByNumber(m.i()) : game.kind(m.text());
                if (!k || k->number < 0) fail("no monster kind " + m.str());
                numbers.emplace_back(k->number);
            }
            int n = game.scriptNumber("battle_request");
            if (n < 0 || !game.hasScript(n)) fail("this build has no battles");
            game.callScript(n, numbers, nullptr);
            break;
        }
    }
}

json HeadlessBackend::snapshot(Game& game, const std::vector<DrawCmd>& cmds, size_t soundsFrom) {
    json f;
    f["frame"] = game.frame();
    f["room"] = game.roomIndex();
    f["room_name"] = game.room().name;
    json globals = json::object();
    for (const auto& [k, v] : game.globals()) globals[k] = valueJson(v);
    f["globals"] = globals;
    json insts = json::array();
    for (const auto& i : game.instances()) {
        // Dead instances can still be in the list and are left out of the dump.
        if (!i->alive()) continue;
        json fields = json::object();
        for (const FieldDef* fd : i->kind().allFields()) {
            if (fd->isArray) {
                // Index -1 asks an array field for its length. At most 64 elements are written, so
                // an array of 100 shows its first 64.
                json arr = json::array();
                int n = fd->get(*i, -1).i();
                for (int k = 0; k < n && k < 64; ++k) arr.push_back(valueJson(fd->get(*i, k)));
                fields[fd->name] = arr;
            } else {
                fields[fd->name] = valueJson(fd->get(*i, 0));
            }
        }
        insts.push_back({{"id", i->id()},
                         {"kind", i->kind().name},
                         {"number", i->kind().number},
                         {"x", i->x},
                         {"y", i->y},
                         {"depth", i->depth},
                         {"visible", i->visible},
                         {"active", i->active()},
                         {"sprite", i->sprite_index},
                         {"xscale", i->image_xscale},
                         {"yscale", i->image_yscale},
                         {"angle", i->image_angle},
                         {"bbox", i->hasMask() ? json{i->bbox().left, i->bbox().top, i->bbox().right, i->bbox().bottom}
                                               : json(nullptr)},
                         {"fields", fields}});
    }
    f["instances"] = insts;
    json draws = json::array();
    for (const DrawCmd& c : cmds) {
        json d = {{"op", drawOpName(c.op)}, {"view", c.view}, {"x", c.x}, {"y", c.y},
                  {"colour", c.colour}, {"alpha", c.alpha}};
        if (c.op == DrawOp::Text) {
            // For text the asset number is the font, so it is stored as a number and not looked up
            // as a sprite.
            d["text"] = c.text;
            d["font"] = c.asset;
        } else if (c.asset >= 0) {
            const SpriteInfo* s = game.sprite(c.asset);
            // A number with no sprite behind it is written as text, which keeps the field a string
            // in both cases.
            d["asset"] = s ? s->name : std::to_string(c.asset);
            d["frame"] = c.frame;
        }
        // Only these operations get a second point in the dump.
        if (c.op == DrawOp::Rect || c.op == DrawOp::RoundRect || c.op == DrawOp::Line || c.op == DrawOp::Tiles) {
            d["x2"] = c.x2;
            d["y2"] = c.y2;
        }
        draws.push_back(std::move(d));
    }
    f["draw"] = draws;
    json sounds = json::array();
    const auto& log = game.soundLog();
    // Starts at the caller's position in the log, so events from frames that were not dumped
    // appear with the next dumped one. Each event carries its own frame number for that reason.
    for (size_t k = soundsFrom; k < log.size(); ++k) {
        const SoundEvent& e = log[k];
        const char* op = e.op == SoundEvent::Play ? "play" : e.op == SoundEvent::Stop ? "stop"
                         : e.op == SoundEvent::Pitch ? "pitch" : e.op == SoundEvent::Gain ? "gain"
                         : e.op == SoundEvent::Pause ? "pause" : e.op == SoundEvent::Resume ? "resume" : "group_gain";
        sounds.push_back({{"frame", e.frame}, {"op", op}, {"name", e.name}, {"value", e.value}});
    }
    f["sounds"] = sounds;
    return f;
}

void HeadlessBackend::waitFrame() {
    if (!realtime_) return;
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 / Game::kFps);
    const auto now = clock::now();
    // The schedule restarts from now on the first call, or when more than ten periods behind.
    // After a shorter delay the old schedule stands, and since sleep_until() returns at once for a
    // past time, the following frames catch up.
    if (nextFrame_ == clock::time_point{} || now - nextFrame_ > period * 10) nextFrame_ = now;
    // Advancing from the planned time, not from the actual wake-up, keeps small oversleeps from
    // adding up.
    nextFrame_ += period;
    std::this_thread::sleep_until(nextFrame_);
}

void HeadlessBackend::present(Game& game, const std::vector<DrawCmd>& cmds) {
    if (!dumpAll_ && !dumpFrames_.count(game.frame())) return;
    if (soundsDumped_ > game.soundLog().size()) soundsDumped_ = 0;
    json frame = snapshot(game, cmds, soundsDumped_);
    // Sections are written after the snapshot, so one named like a built-in key, such as "draw",
    // replaces it.
    for (const auto& [name, fn] : sections_) frame[name] = fn(game);
    dump_["frames"].push_back(std::move(frame));
    soundsDumped_ = game.soundLog().size();
}

const json* HeadlessBackend::lastFrame() const {
    // The const operator[] requires the key to exist, which the initial value of dump_ provides.
    // The pointer returned below holds only until the next frame is appended, as the array may
    // then move its elements.
    const json& f = dump_["frames"];
    return f.empty() ? nullptr : &f.back();
}

bool HeadlessBackend::writeDump(const std::string& path) const {
    std::ofstream out(path);
    if (!out) return false;
    out << dump_.dump(1) << "\n";
    return static_cast<bool>(out);
}

}  // namespace gd
