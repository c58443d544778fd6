// The one output device that all cues mix into.
#include "audiooutput.h"

#include <SDL.h>

namespace {

void fill(void *mixer, Uint8 *stream, int bytes)
{
    static_cast<Mixer *>(mixer)->mix(reinterpret_cast<std::int16_t *>(stream), bytes / int(sizeof(std::int16_t)));
}

} // namespace

AudioOutput &AudioOutput::instance()
{
    static AudioOutput *const output = new AudioOutput;  // never destroyed, see the header
    return *output;
}

void AudioOutput::start()
{
    std::lock_guard lock(m_mutex);
    switch (m_state) {
    case State::Closed:
        // SDL's audio brings up its event system, which would otherwise take SIGINT and
        // SIGTERM for events that nobody reads. Hints are set here, on the GUI thread,
        // before the opening thread reads them.
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        // An SDL thread rather than a standard one: SDL frees its per-thread state
        // only for threads of its own.
        if (SDL_Thread *opener = SDL_CreateThread(&AudioOutput::openDevice, "audio open", this)) {
            SDL_DetachThread(opener);
            m_state = State::Opening;
        } else {
            m_state = State::Silent;
            m_mixer.finishAll();
        }
        break;
    case State::Silent:
        m_mixer.finishAll();
        break;
    case State::Opening:
    case State::Running:
        break;
    }
}

int AudioOutput::openDevice(void *output)
{
    AudioOutput &self = *static_cast<AudioOutput *>(output);
    SDL_AudioDeviceID device = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = Mixer::rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = bufferFrames;
        wanted.callback = fill;
        wanted.userdata = &self.m_mixer;
        // No changes allowed: SDL converts if the hardware wants another format.
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    }

    std::lock_guard lock(self.m_mutex);
    if (device != 0) {
        self.m_device = device;
        self.m_state = State::Running;
        SDL_PauseAudioDevice(device, 0);
    } else {
        // Voices set playing while the device was being opened have played, silently.
        self.m_state = State::Silent;
        self.m_mixer.finishAll();
    }
    return 0;
}
