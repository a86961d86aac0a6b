#pragma once
// Sound state lives in the engine so it is the same on every backend: a sound
// plays for its manifest length (or until stopped when looping).
#include <string>
#include <vector>

namespace gd {

struct SoundEvent {
    enum Op { Play, Stop, Pitch, Gain, Pause, Resume, GroupGain } op = Play;
    long long frame = 0;
    int handle = -1;
    int sound = -1;
    std::string name;
    bool loop = false;
    double value = 1;  // pitch or gain
    int group = -1;
};

struct PlayingSound {
    int handle;
    int sound;
    int group;
    bool loop;
    long long endFrame;  // for non-looping sounds
    double pitch = 1, gain = 1;
    bool paused = false;
};

}  // namespace gd
