#pragma once
// The headless backend: no window or audio device, input from a script, and a
// JSON dump of chosen frames (globals, instances, draw calls, sounds).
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

    bool pollInput(Game& game) override;
    void present(Game& game, const std::vector<DrawCmd>& cmds) override;
    void sound(Game&, const SoundEvent&) override {}
    bool headless() const override { return true; }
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
};

}  // namespace gd
