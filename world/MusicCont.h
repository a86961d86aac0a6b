#pragma once
// The persistent room-music controller; also refreshes the rich presence at
// each room entry on desktop systems.
#include "platform/engine/game.h"

namespace gloam {

class MusicCont : public gd::Instance {
public:
    // Its dumped fields and settings.
    static void describe(gd::KindBuilder<MusicCont>& b);
    int lastMus = -1;  // sound number last started as room music; -1 none
    int musDat = -1;   // the playing instance (handle) it started; -1 none
    double pitchNumber = 1;

    void onCreate() override;
    void onAlarm(int n) override;
    void onRoomStart() override;
    void onGameEnd() override;

    // Starts sound unless it is playing already at the same pitch.
    void audio_music(int sound, int priority, bool loops, double pitch);
};

// One row of the music-list overlay: " - name" under the overlay's previous row.
// n is the overlay's row counter (incremented here), top its vertical position.
void add_music_list(gd::Game& game, int& n, double top, const std::string& name);

}  // namespace gloam
