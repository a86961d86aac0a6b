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
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

json valueJson(const Value& v) { return v.isNumber() ? json(v.num()) : json(v.text()); }

const char* kCommands[] = {"down", "up", "press", "type", "touch", "untouch", "mouse", "pad", "set", "room"};
}  // namespace

void HeadlessBackend::loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read script " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    addScript(ss.str());
}

void HeadlessBackend::addScript(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = trim(line);
        // '#' starts a comment, except inside the text of a "type" command.
        if (t.empty() || t[0] == '#') continue;
        std::istringstream ls(t);
        long long frame = -1;
        std::string cmd;
        if (!(ls >> frame >> cmd) || frame < 0)
            throw std::runtime_error("script line " + std::to_string(lineNo) + ": expected FRAME COMMAND");
        bool known = false;
        for (const char* c : kCommands) known |= cmd == c;
        if (!known) throw std::runtime_error("script line " + std::to_string(lineNo) + ": unknown command " + cmd);
        std::string rest;
        std::getline(ls, rest);
        if (cmd != "type") {
            size_t hash = rest.find('#');
            if (hash != std::string::npos) rest = rest.substr(0, hash);
            rest = trim(rest);
        } else {
            // Typed text keeps its trailing spaces, so take it from the untrimmed line.
            std::string raw = line;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            size_t at = raw.find("type");
            rest = at + 4 < raw.size() ? raw.substr(at + 5) : "";
        }
        addCommand(frame, rest.empty() ? cmd : cmd + " " + rest);
    }
}

void HeadlessBackend::addCommand(long long frame, const std::string& command) { commands_.emplace(frame, command); }

bool HeadlessBackend::pollInput(Game& game) {
    if (beforeFrame_) beforeFrame_(game);
    long long next = game.frame() + 1;  // the frame about to run
    auto end = commands_.upper_bound(next);
    std::vector<std::string> due;
    for (auto it = commands_.begin(); it != end; ++it) due.push_back(it->second);
    commands_.erase(commands_.begin(), end);
    for (const std::string& c : due) apply(game, c);
    return true;
}

void HeadlessBackend::apply(Game& game, const std::string& command) {
    std::istringstream in(command);
    std::string cmd;
    in >> cmd;
    Input& input = game.input();
    auto key = [&](const std::string& name) {
        int k = keyFromName(name);
        if (k < 0) throw std::runtime_error("script: unknown key " + name);
        return k;
    };
    if (cmd == "down" || cmd == "up" || cmd == "press") {
        std::string name;
        in >> name;
        int k = key(name);
        if (cmd == "up") input.keyUp(k);
        else input.keyDown(k);
        if (cmd != "up" && k == vk::Backspace) input.backspace();  // as a live key edits the buffer
        if (cmd == "press") addCommand(game.frame() + 2, "up " + name);
    } else if (cmd == "type") {
        std::string text = command.size() > 5 ? command.substr(5) : "";
        input.typeText(text);
    } else if (cmd == "touch") {
        int n;
        double x, y;
        in >> n >> x >> y;
        input.touch(n, x, y);
    } else if (cmd == "untouch") {
        int n;
        in >> n;
        input.untouch(n);
    } else if (cmd == "mouse") {
        double x, y;
        std::string button, state;
        in >> x >> y >> button >> state;
        input.mouseMove(x, y);
        if (!button.empty()) input.mouseButton(button == "right" ? 1 : button == "middle" ? 2 : 0, state != "up");
    } else if (cmd == "pad") {
        int slot;
        std::string what;
        in >> slot >> what;
        if (what == "connect" || what == "disconnect") input.padConnect(slot, what == "connect");
        else if (what == "button") {
            std::string name, state;
            in >> name >> state;
            int b = padButtonFromName(name);
            if (b < 0) throw std::runtime_error("script: unknown pad button " + name);
            input.padButton(slot, static_cast<PadButton>(b), state == "down");
        } else if (what == "axis") {
            int axis;
            double v;
            in >> axis >> v;
            input.padAxis(slot, axis, v);
        }
    } else if (cmd == "set") {
        std::string name, rest;
        in >> name;
        std::getline(in, rest);
        rest = trim(rest);
        bool numeric = !rest.empty() && (std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '-');
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
            game.global(name) = Value(rest.substr(1, rest.size() - 2));
        } else {
            game.global(name) = numeric ? Value(toNumber(rest)) : Value(rest);
        }
    } else if (cmd == "room") {
        int n = -1;
        double x = 0, y = 0;
        in >> n;
        bool place = static_cast<bool>(in >> x >> y);
        game.gotoRoom(n);
        if (place)
            for (Instance* p : game.all("Player")) {
                p->x = x;
                p->y = y;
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
        if (!i->alive()) continue;
        json fields = json::object();
        for (const FieldDef* fd : i->kind().allFields()) {
            if (fd->isArray) {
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
                         {"fields", fields}});
    }
    f["instances"] = insts;
    json draws = json::array();
    for (const DrawCmd& c : cmds) {
        json d = {{"op", drawOpName(c.op)}, {"view", c.view}, {"x", c.x}, {"y", c.y},
                  {"colour", c.colour}, {"alpha", c.alpha}};
        if (c.op == DrawOp::Text) {
            d["text"] = c.text;
            d["font"] = c.asset;
        } else if (c.asset >= 0) {
            const SpriteInfo* s = game.sprite(c.asset);
            d["asset"] = s ? s->name : std::to_string(c.asset);
            d["frame"] = c.frame;
        }
        if (c.op == DrawOp::Rect || c.op == DrawOp::RoundRect || c.op == DrawOp::Line) {
            d["x2"] = c.x2;
            d["y2"] = c.y2;
        }
        draws.push_back(std::move(d));
    }
    f["draw"] = draws;
    json sounds = json::array();
    const auto& log = game.soundLog();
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
    if (nextFrame_ == clock::time_point{} || now - nextFrame_ > period * 10) nextFrame_ = now;
    nextFrame_ += period;
    std::this_thread::sleep_until(nextFrame_);
}

void HeadlessBackend::present(Game& game, const std::vector<DrawCmd>& cmds) {
    if (!dumpAll_ && !dumpFrames_.count(game.frame())) return;
    if (soundsDumped_ > game.soundLog().size()) soundsDumped_ = 0;
    json frame = snapshot(game, cmds, soundsDumped_);
    for (const auto& [name, fn] : sections_) frame[name] = fn(game);
    dump_["frames"].push_back(std::move(frame));
    soundsDumped_ = game.soundLog().size();
}

const json* HeadlessBackend::lastFrame() const {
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
