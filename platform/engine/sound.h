#pragma once
// The game's sounds: what plays, by handle or by sound number, and the log of every
// change, which backends play and the headless dump shows. Sounds end by their length.
#include <string_view>
#include <vector>

#include "audio.h"

namespace gd {

class Game;

class Sounds {
public:
    explicit Sounds(Game& game) : game_(game) {}
    int play(int sound, int priority = 0, bool loop = false);  // handle, -1 for an unknown sound
    int play(std::string_view name, int priority = 0, bool loop = false);
    bool isPlaying(int soundOrHandle) const;
    void stop(int soundOrHandle);
    void stopAll();
    void stopGroup(int group);
    void setPitch(int soundOrHandle, double pitch);
    void setGain(int soundOrHandle, double gain);
    void pause(int soundOrHandle);
    void resume(int soundOrHandle);
    void setGroupGain(int group, double gain);
    double groupGain(int group) const { return groupGain_[group & 1]; }
    const std::vector<PlayingSound>& playing() const { return playing_; }
    std::vector<SoundEvent>& log() { return log_; }
    void expire();  // at the end of each frame: finished sounds go

private:
    PlayingSound* findSound(int soundOrHandle);
    const PlayingSound* findSound(int soundOrHandle) const;
    void emitSound(SoundEvent e);
    static bool matches(const PlayingSound& p, int soundOrHandle);
    void emitFor(const PlayingSound& p, SoundEvent::Op op, double value = SoundEvent{}.value);

    Game& game_;
    std::vector<PlayingSound> playing_;
    std::vector<SoundEvent> log_;
    int nextHandle_ = 1;
    double groupGain_[2] = {1, 1};
};

}  // namespace gd
