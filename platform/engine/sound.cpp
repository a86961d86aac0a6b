/*
 * Tracks the sounds in progress and turns each request into events. A play request adds an entry
 * to playing_, and later requests find entries by handle or sound number and change or remove
 * them. Events pass through emitSound(), which hands them to the backend, if there is one, and
 * then to the log. expire() has to run once per frame, because it retires finished sounds and
 * keeps paused ones from running out.
 */
#include "sound.h"

#include <algorithm>

#include "game.h"

namespace gd {

namespace {
constexpr int kSoundHandleBase = 1000000;  // above every sound number
// Checked in expire(), so the log can pass this size within a frame. At 4097 entries the oldest
// 2048 go and 2049 stay, which shifts the index of those left.
constexpr size_t kLogCap = 4096;
}  // namespace

// ---- playing, stopping and changing sounds -------------------------------------------------------------------------------------

void Sounds::emitSound(SoundEvent e) {
    e.frame = game_.frame();
    if (const SoundInfo* s = game_.assets().sounds.byNumber(e.sound)) e.name = s->name;
    if (game_.backend()) game_.backend()->sound(game_, e);
    log_.push_back(std::move(e));
}

int Sounds::play(int sound, int /*priority*/, bool loop) {
    const SoundInfo* s = game_.assets().sounds.byNumber(sound);
    if (!s) return -1;
    int handle = kSoundHandleBase + nextHandle_++;
    // A sound of 30 frames started at frame 100 gets end frame 130.
    playing_.push_back(PlayingSound{handle, sound, s->group, loop, game_.frame() + s->lengthFrames()});
    SoundEvent e;
    e.op = SoundEvent::Play;
    e.handle = handle;
    e.sound = sound;
    e.loop = loop;
    e.group = s->group;
    emitSound(std::move(e));
    return handle;
}

int Sounds::play(std::string_view name, int priority, bool loop) {
    return play(game_.assets().sounds.number(name), priority, loop);
}

// A number below kSoundHandleBase names a sound (all its instances), above it one handle.
bool Sounds::matches(const PlayingSound& p, int soh) {
    return soh >= kSoundHandleBase ? p.handle == soh : p.sound == soh;
}

void Sounds::emitFor(const PlayingSound& p, SoundEvent::Op op, double value) {
    SoundEvent e;
    e.op = op;
    e.handle = p.handle;
    e.sound = p.sound;
    e.value = value;
    emitSound(std::move(e));
}

PlayingSound* Sounds::findSound(int soh) {
    for (auto& p : playing_)
        if (matches(p, soh)) return &p;
    // The first match is the oldest one still playing. The pointer holds until playing_ next
    // changes.
    return nullptr;
}
const PlayingSound* Sounds::findSound(int soh) const { return const_cast<Sounds*>(this)->findSound(soh); }

bool Sounds::isPlaying(int soh) const { return findSound(soh) != nullptr; }

void Sounds::stop(int soh) {
    auto it = playing_.begin();
    while (it != playing_.end()) {
        if (matches(*it, soh)) {
            // Copied because erase() destroys the entry, while the Stop event still needs its
            // handle and sound number.
            PlayingSound gone = *it;
            it = playing_.erase(it);
            emitFor(gone, SoundEvent::Stop);
        } else {
            ++it;
        }
    }
}

// Stopping by handle removes just the front entry, so each sound gets its own Stop event in
// starting order.
void Sounds::stopAll() {
    while (!playing_.empty()) stop(playing_.front().handle);
}

void Sounds::stopGroup(int group) {
    // Handles are collected first, since stop() erases from playing_ and would invalidate a loop
    // over it.
    std::vector<int> hs;
    for (auto& p : playing_)
        if (p.group == group) hs.push_back(p.handle);
    for (int h : hs) stop(h);
}

void Sounds::setPitch(int soh, double pitch) {
    for (auto& p : playing_)
        if (matches(p, soh)) {
            p.pitch = pitch;
            emitFor(p, SoundEvent::Pitch, pitch);
        }
}

void Sounds::setGain(int soh, double gain) {
    for (auto& p : playing_)
        if (matches(p, soh)) {
            p.gain = gain;
            emitFor(p, SoundEvent::Gain, gain);
        }
}

void Sounds::pause(int soh) {
    // Sounds already paused are passed over, so a repeated call emits no second event.
    for (auto& p : playing_)
        if (matches(p, soh) && !p.paused) {
            p.paused = true;
            emitFor(p, SoundEvent::Pause);
        }
}

void Sounds::resume(int soh) {
    for (auto& p : playing_)
        if (matches(p, soh) && p.paused) {
            p.paused = false;
            emitFor(p, SoundEvent::Resume);
        }
}

void Sounds::setGroupGain(int group, double gain) {
    // The lowest bit picks the slot: 2 lands in 0 and 3 in 1.
    groupGain_[group & 1] = gain;
    SoundEvent e;
    e.op = SoundEvent::GroupGain;
    e.group = group & 1;
    e.value = gain;
    emitSound(std::move(e));
}

void Sounds::expire() {
    if (log_.size() > kLogCap) log_.erase(log_.begin(), log_.begin() + kLogCap / 2);
    // A sound that ends by its length leaves without a Stop event.
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                  [&](const PlayingSound& p) {
                                      if (p.loop) return false;
                                      if (p.paused) return false;
                                      return p.endFrame <= game_.frame();
                                  }),
                   playing_.end());
    // Paused in frame 100 with end 130 and resumed in frame 105, a sound has passed here five
    // times and ends at 135.
    for (auto& p : playing_)
        if (p.paused && !p.loop) ++p.endFrame;  // a paused sound keeps its remaining length
}

}  // namespace gd
