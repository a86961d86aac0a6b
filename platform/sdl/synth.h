#pragma once
// The game's sounds, synthesised from the sound manifest at start-up, and the
// mixer that plays them by handle. No device or thread here: the window backend
// calls mix() from its audio callback under the device lock.
#include <array>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"

namespace gd::synth {

// Mono samples in -1..1 at the given rate, as long as the manifest says.
std::vector<float> render(const SoundInfo& info, int rate);

class Mixer {
public:
    void load(const AssetTable<SoundInfo>& sounds, int rate);
    bool loaded() const { return !buffers_.empty(); }
    const std::vector<float>* buffer(int sound) const;
    // Applies one of the engine's sound events.
    void apply(const SoundEvent& e);
    // Adds the playing sounds into out (frames x channels, interleaved); finished
    // non-looping voices are dropped.
    void mix(float* out, int frames, int channels);
    int voices() const { return static_cast<int>(voices_.size()); }
    double masterGain = 0.5;
    int channels = 1;  // of the device the mix goes to

private:
    struct Voice {
        int handle;
        const std::vector<float>* buf;
        double pos = 0, pitch = 1, gain = 1;
        int group = 1;
        bool loop = false, paused = false;
    };
    Voice* find(int handle);
    std::unordered_map<int, std::vector<float>> buffers_;
    std::unordered_map<int, int> groups_;
    std::vector<Voice> voices_;
    std::array<double, 2> groupGain_{1, 1};
};

}  // namespace gd::synth
