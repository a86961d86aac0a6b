#pragma once
// The headless backend: no window or audio device, input from a script, and a
// JSON dump of chosen frames (globals, instances, draw calls, sounds).
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/backend.h"
#include "platform/engine/script.h"

namespace gd {

class HeadlessBackend : public Backend {
public:
    // Script lines: "FRAME COMMAND ARGS" (platform/engine/script.h). Throws on a malformed
    // line when loaded; a command that cannot run (an unknown kind) throws when its frame comes.
    void loadScript(const std::string& path);
    void addScript(const std::string& text);
    void addCommand(long long frame, const std::string& command);  // "press Z", "down LEFT"
    void setDumpFrames(std::set<long long> frames) { dumpFrames_ = std::move(frames); }
    void dumpEveryFrame(bool on) { dumpAll_ = on; }
    bool writeDump(const std::string& path) const;
    const nlohmann::json& dump() const { return dump_; }
    // The frame the last dump entry describes, or nullptr.
    const nlohmann::json* lastFrame() const;

    // Called before each frame's input, e.g. to settle the service client at the frame boundary.
    void setBeforeFrame(std::function<void(Game&)> fn) { beforeFrame_ = std::move(fn); }
    // Adds a section to every dumped frame.
    void addDumpSection(std::string name, std::function<nlohmann::json(Game&)> fn) {
        sections_.emplace_back(std::move(name), std::move(fn));
    }
    // Paces frames at 30 per second instead of running them as fast as possible.
    void setRealtime(bool on) { realtime_ = on; }

    bool pollInput(Game& game) override;
    void waitFrame() override;
    void present(Game& game, const std::vector<DrawCmd>& cmds) override;
    void sound(Game&, const SoundEvent&) override {}
    void setFullscreen(bool on) override { fullscreen_ = on; }
    bool fullscreen() const override { return fullscreen_; }

    // One frame as the dump writes it.
    static nlohmann::json snapshot(Game& game, const std::vector<DrawCmd>& cmds, size_t soundsFrom);

private:
    void apply(Game& game, const ScriptCommand& command);

    std::multimap<long long, ScriptCommand> commands_;
    std::set<long long> dumpFrames_;
    bool dumpAll_ = false;
    nlohmann::json dump_ = {{"frames", nlohmann::json::array()}};
    size_t soundsDumped_ = 0;
    bool fullscreen_ = false;
    std::function<void(Game&)> beforeFrame_;
    std::vector<std::pair<std::string, std::function<nlohmann::json(Game&)>>> sections_;
    bool realtime_ = false;
    std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace gd
