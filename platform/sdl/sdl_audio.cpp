// The SDL backend's audio: one device, fed by the synthesiser from its callback.
#include "sdl_backend.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/game.h"
#include "synth.h"

namespace gd {

namespace {

// Runs on SDL's audio thread. The length is in bytes: 8192 bytes of 4-byte floats on 2 channels
// make 1024 frames.
void audioCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<synth::Mixer*>(user);
    std::fill(stream, stream + len, Uint8{0});
    auto* out = reinterpret_cast<float*>(stream);
    int channels = mixer->channels;
    int frames = len / static_cast<int>(sizeof(float)) / std::max(1, channels);
    mixer->mix(out, frames, channels);
}

}  // namespace

// No device is no sound, silently: the game runs the same.
void SdlBackend::openAudio(Game& game) {
    // Made before the early return, so the mixer exists even when there is no device.
    mixer_ = std::make_unique<synth::Mixer>();
    if (!opts_.audio || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    want.userdata = mixer_.get();
    // The device may change the rate and channel count but not the sample format, because the
    // callback writes floats.
    audioDev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!audioDev_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer_->channels = std::max<int>(1, have.channels);
    // Uses the rate the device really got. The device opens paused, so loading finishes before the
    // first callback.
    mixer_->load(game.assets().sounds, have.freq > 0 ? have.freq : 44100);
    SDL_PauseAudioDevice(audioDev_, 0);
}

// ---- sound ------------------------------------------------------------------------------------------

void SdlBackend::sound(Game& game, const SoundEvent& e) {
    // The first sound may come before any picture; this opens the device, so it must precede the
    // test below.
    prepare(game);
    if (!audioDev_) return;
    // The lock keeps the callback from mixing while the event changes the mixer.
    SDL_LockAudioDevice(audioDev_);
    mixer_->apply(e);
    SDL_UnlockAudioDevice(audioDev_);
}

}  // namespace gd
