/*
 * Renders each sound once into a mono float buffer, then plays it through voices that step along
 * that buffer. Events add, change or remove voices, and mix adds their samples to the output and
 * drops the finished ones. Voices point straight into the mixer's buffers, so load has to come
 * before any of them starts. Nothing here locks, so the caller must keep events and mixing from
 * overlapping.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gd::synth {

namespace {

constexpr double kTau = 6.283185307179586;

// A tiny seeded generator: the same seed gives the same tune on every machine.
struct Lcg {
    std::uint32_t s;
    explicit Lcg(std::uint32_t seed) : s(seed * 2654435761U + 12345U) {}
    std::uint32_t next() {
        s = s * 1664525U + 1013904223U;
        // The low bits of such a generator repeat quickly, so the bottom eight are dropped; 24
        // remain, which is what unit() divides by.
        return s >> 8;
    }
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }  // [0, 1)
};

double square(double phase) { return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0; }
// Phase counts whole cycles, not radians: 0 gives -1, 0.25 gives 0, 0.5 gives 1 and 0.75 gives 0
// again.
double triangle(double phase) {
    double p = std::fmod(phase, 1.0);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

// Attack then an exponential fall that reaches silence at the end: no clicks.
double envelope(double t, double len, double attack = 0.004) {
    // Also keeps a zero len away from the division below and a negative rest away from the square
    // root.
    if (t < 0 || t >= len) return 0;
    double a = t < attack ? t / attack : 1.0;
    double rest = (len - t) / len;
    return a * rest * std::sqrt(rest);  // rest^1.5
}

void blip(std::vector<float>& out, const SoundInfo& s, int rate) {
    double phase = 0, len = out.size() / double(rate);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = i / double(rate);
        phase += s.freq / rate;
        out[i] = static_cast<float>(0.35 * (0.6 * square(phase) + 0.4 * triangle(phase)) * envelope(t, len));
    }
}

void noise(std::vector<float>& out, const SoundInfo& s, int rate) {
    // The number is mixed in so that sounds sharing a seed still get different noise.
    Lcg g(static_cast<std::uint32_t>(s.seed + s.number * 31 + 7));
    // At 1000 Hz and a rate of 44100 this is about 0.13. It stays between 0 and 1, so y is a
    // running average that cannot leave -1..1.
    double a = 1 - std::exp(-kTau * std::max(50.0, s.freq) / rate);  // one-pole low pass at freq
    double y = 0, len = out.size() / double(rate);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = i / double(rate);
        y += a * ((g.unit() * 2 - 1) - y);
        out[i] = static_cast<float>(0.6 * y * envelope(t, len, 0.002));
    }
}

void chirp(std::vector<float>& out, const SoundInfo& s, int rate) {
    double phase = 0, len = out.size() / double(rate);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = i / double(rate);
        double f = s.freq * (1 + t / std::max(len, 1e-3));  // up an octave over the sound
        // Summed step by step because f changes; f * t would sweep to three times the starting
        // pitch instead of twice.
        phase += f / rate;
        out[i] = static_cast<float>(0.3 * (0.5 * square(phase) + 0.5 * std::sin(kTau * phase)) * envelope(t, len));
    }
}

// A looping melody: a pentatonic walk over a bass line, every note enveloped so
// the loop point is silent on both sides.
void tune(std::vector<float>& out, const SoundInfo& s, int rate) {
    static constexpr int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    constexpr int kSteps = sizeof(kScale) / sizeof(kScale[0]);
    // The order of draws from g is part of the tune: tempo, first degree, then motif. An extra
    // draw changes everything after it.
    Lcg g(static_cast<std::uint32_t>(s.seed));
    double bpm = 90 + g.next() % 60;
    double noteLen = 60.0 / bpm / 2;  // eighth notes
    // At 120 bpm a note lasts 0.25 s, or 11025 samples at 44100. Only whole notes are written, and
    // the remainder keeps the zeros render put there.
    size_t noteSamples = std::max<size_t>(1, static_cast<size_t>(noteLen * rate));
    size_t notes = out.size() / noteSamples;
    int degree = 2 + static_cast<int>(g.next() % 3);
    // a two-bar motif repeated with variations keeps it sounding like a tune
    std::vector<int> motif(16);
    for (int& m : motif) {
        // Moves by -2 to 2 scale steps. The cast comes before the subtraction, which would wrap
        // around in unsigned arithmetic.
        degree = std::clamp(degree + static_cast<int>(g.next() % 5) - 2, 0, kSteps - 1);
        m = g.unit() < 0.15 ? -1 : degree;  // -1: a rest
    }
    static constexpr int kBass[] = {0, 0, 5, 7};  // root, root, fourth, fifth
    for (size_t n = 0; n < notes; ++n) {
        int m = motif[n % motif.size()];
        // Every second pass through the motif lifts each fourth note one scale step: note 19 is
        // raised, note 3 is not. Rests stay rests.
        if ((n / motif.size()) % 2 == 1 && n % 4 == 3 && m >= 0) m = std::min(kSteps - 1, m + 1);
        // The bass sits an octave below freq and changes every eight notes, so its pattern repeats
        // after 32.
        double bassF = s.freq / 2 * std::pow(2.0, kBass[(n / 8) % 4] / 12.0);
        double melF = m >= 0 ? s.freq * std::pow(2.0, kScale[m] / 12.0) : 0;
        size_t start = n * noteSamples;
        for (size_t k = 0; k < noteSamples && start + k < out.size(); ++k) {
            double t = k / double(rate);
            double e = envelope(t, noteLen, 0.006);
            double v = 0;
            if (melF > 0) v += 0.18 * (0.5 * square(melF * t) + 0.5 * triangle(melF * t)) * e;
            // One bass note spans an even and an odd step. The odd step continues both the
            // envelope and the phase from where the even one stopped.
            double be = envelope(std::fmod((n % 2) * noteLen + t, 2 * noteLen), 2 * noteLen, 0.01);
            v += 0.16 * triangle(bassF * (t + (n % 2) * noteLen)) * be;
            out[start + k] = static_cast<float>(v);
        }
    }
}

}  // namespace

std::vector<float> render(const SoundInfo& s, int rate) {
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(s.length > 0) || !(s.freq > 0)) return {};  // a silent sound (a voice that says nothing)
    double len = std::min(s.length, 600.0);
    std::vector<float> out(static_cast<size_t>(len * rate), 0.0f);
    if (s.synth == "noise") noise(out, s, rate);
    else if (s.synth == "chirp") chirp(out, s, rate);
    else if (s.synth == "tune") tune(out, s, rate);
    else blip(out, s, rate);
    return out;
}

void Mixer::load(const AssetTable<SoundInfo>& sounds, int rate) {
    buffers_.clear();
    for (const SoundInfo& s : sounds.rows()) {
        buffers_[s.number] = render(s, rate);
        groups_[s.number] = s.group;
    }
}

// The pointer holds until the next load, since the map does not move its elements as it grows.
const std::vector<float>* Mixer::buffer(int sound) const {
    auto it = buffers_.find(sound);
    return it == buffers_.end() ? nullptr : &it->second;
}

Mixer::Voice* Mixer::find(int handle) {
    for (Voice& v : voices_)
        if (v.handle == handle) return &v;
    return nullptr;
}

void Mixer::apply(const SoundEvent& e) {
    switch (e.op) {
    case SoundEvent::Play: {
        const std::vector<float>* b = buffer(e.sound);
        // Keeps empty buffers out of voices_, because mix reads b[k] and wraps by the buffer's
        // length.
        if (!b || b->empty()) return;
        Voice v{e.handle, b};
        v.loop = e.loop;
        // The event's group wins, then the sound's own, then 1. The mask keeps it a valid index
        // into the two group gains.
        v.group = e.group >= 0 ? (e.group & 1) : (groups_.count(e.sound) ? groups_[e.sound] & 1 : 1);
        voices_.push_back(v);
        break;
    }
    case SoundEvent::Stop:
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.handle == e.handle; }),
                      voices_.end());
        break;
    case SoundEvent::Pitch:
        // The lower bound keeps a voice moving forward, so one that does not loop still reaches
        // its end.
        if (Voice* v = find(e.handle)) v->pitch = std::clamp(e.value, 0.01, 16.0);
        break;
    case SoundEvent::Gain:
        if (Voice* v = find(e.handle)) v->gain = std::max(0.0, e.value);
        break;
    case SoundEvent::Pause:
        if (Voice* v = find(e.handle)) v->paused = true;
        break;
    case SoundEvent::Resume:
        if (Voice* v = find(e.handle)) v->paused = false;
        break;
    case SoundEvent::GroupGain:
        if (e.group >= 0) groupGain_[e.group & 1] = std::max(0.0, e.value);
        break;
    }
}

void Mixer::mix(float* out, int frames, int channels) {
    for (Voice& v : voices_) {
        if (v.paused) continue;
        const std::vector<float>& b = *v.buf;
        double n = static_cast<double>(b.size());
        float g = static_cast<float>(v.gain * groupGain_[v.group] * masterGain);
        for (int i = 0; i < frames; ++i) {
            if (v.pos >= n) {
                if (!v.loop) break;
                // The fraction is kept so the loop stays in time: position 1002.5 in a buffer of
                // 1000 becomes 2.5.
                v.pos = std::fmod(v.pos, n);
            }
            // linear interpolation resamples for pitch
            size_t k = static_cast<size_t>(v.pos);
            double frac = v.pos - static_cast<double>(k);
            // Past the last sample a loop blends into its first one, and other sounds into
            // silence.
            float a = b[k], c = k + 1 < b.size() ? b[k + 1] : (v.loop ? b[0] : 0.0f);
            float s = static_cast<float>(a + (c - a) * frac) * g;
            // Adds to what out already holds, so the caller must have filled it, normally with
            // zeros.
            for (int ch = 0; ch < channels; ++ch) out[i * channels + ch] += s;
            v.pos += v.pitch;
        }
    }
    // A loop may also stand past its end here, to be wrapped by the next call, so the position
    // alone does not mark a voice as finished.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return !v.loop && v.pos >= static_cast<double>(v.buf->size()); }),
                  voices_.end());
    // Clamped after the whole sum, so loud voices of opposite sign can still cancel.
    for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace gd::synth
