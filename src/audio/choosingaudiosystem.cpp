// Several sound systems behind one: each device opens on the first of them that gives
// one, asked afresh at every open.
#include "choosingaudiosystem.h"

#include "pulseaudiosystem.h"
#include "sdlaudiosystem.h"

#include <QtGlobal>

#include <utility>

ChoosingAudioSystem::ChoosingAudioSystem(std::vector<AudioSystem *> systems)
    : m_systems(std::move(systems))
{
}

AudioSystem &ChoosingAudioSystem::forThisMachine()
{
    static AudioSystem *const system = []() -> AudioSystem * {
#ifdef Q_OS_LINUX
        // A user who names an SDL driver wants SDL, and so do the tests that choose
        // SDL's dummy or disk driver this way. Otherwise SDL is asked only for what
        // the sound server's path cannot reach: SDL's own drivers for PulseAudio and
        // PipeWire would meet the same server, and some server states crash them.
        if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
            return new ChoosingAudioSystem({new PulseAudioSystem, new SdlAudioSystem(SdlAudioSystem::Driver::Alsa)});
#endif
        return new SdlAudioSystem(SdlAudioSystem::Driver::Default);
    }();
    return *system;
}

AudioSystem::DeviceId ChoosingAudioSystem::open(Source &source)
{
    for (std::size_t index = 0; index < m_systems.size(); ++index) {
        AudioSystem &system = *m_systems[index];
        const DeviceId device = system.open(source);
        if (device == 0) {
            if (system.presentAtLastOpen())
                return 0;
            continue;
        }
        if (device != ownId(device)) {
            system.close(device);  // no room for the index; never seen from a real system
            continue;
        }
        return DeviceId(index) << indexShift | device;
    }
    return 0;
}

AudioSystem::Traits ChoosingAudioSystem::traits(DeviceId device)
{
    return systemOf(device).traits(ownId(device));
}

void ChoosingAudioSystem::resume(DeviceId device)
{
    systemOf(device).resume(ownId(device));
}

void ChoosingAudioSystem::pause(DeviceId device)
{
    systemOf(device).pause(ownId(device));
}

void ChoosingAudioSystem::bringForward(DeviceId device)
{
    systemOf(device).bringForward(ownId(device));
}

void ChoosingAudioSystem::close(DeviceId device)
{
    systemOf(device).close(ownId(device));
}

bool ChoosingAudioSystem::lost(DeviceId device)
{
    return systemOf(device).lost(ownId(device));
}

bool ChoosingAudioSystem::post(std::function<void()> task)
{
    return m_systems.back()->post(std::move(task));
}

std::chrono::steady_clock::time_point ChoosingAudioSystem::now()
{
    return m_systems.back()->now();
}
