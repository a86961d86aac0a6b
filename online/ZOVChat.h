#pragma once
// The game-wide chat screen and the console check every chat line passes.
#include <string>

#include "platform/engine/game.h"

namespace gloam {

class ZOVChat : public gd::Instance {
public:
    int openFrames = 0;  // closing is refused during the first 10 frames
    void onCreate() override;
    void onStep() override;
    void onEndStep() override;
    void onDraw() override;
    void onDrawGui() override;
    void onDestroy() override;
};

// The chat check: 0 when the line was a console command (not sent), 1 to send it.
int zov_console(gd::Game& game, const std::string& line);

// The console commands: (lower-case line, argument position from 1); each returns 0.
int cmd_tp(gd::Game& game, const std::string& line, int at);
int cmd_pull(gd::Game& game, const std::string& line, int at);
int cmd_skin(gd::Game& game, const std::string& line, int at);
int cmd_unban(gd::Game& game, const std::string& line, int at);
int cmd_playerid(gd::Game& game, const std::string& line, int at);
int cmd_spd(gd::Game& game, const std::string& line, int at);

void register_zov_chat(gd::Game& game);

}  // namespace gloam
