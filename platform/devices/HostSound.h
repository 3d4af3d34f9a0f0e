#pragma once

#include "platform/devices/WaveFile.h"

#include <memory>
#include <string>
#include <vector>

namespace ce {

// The host's sound output, through ALSA. libasound is loaded when first
// needed: a host without it, or without a sound card, simply has no sound
// output (a server, CI), which is no error.
class HostSound {
public:
    // The ALSA device that sounds play on: "default" when the host has a
    // way to play sound, unless the environment variable CE_SOUND_DEVICE
    // names another ("none": no sound output). Tests choose one with
    // SetDevice; an empty name is none.
    static std::string Device();
    static void SetDevice(std::string name);

    // Where a host plays sound: a playback device among `device_folder`'s
    // nodes (/dev/snd), a sound server (a socket in `runtime_folder`, or a
    // PULSE_SERVER given), or an ALSA configuration of its own. A host
    // without any (a server, CI) has no sound to play, and libasound, with
    // the memory it takes, is not loaded there.
    struct Outputs {
        std::string device_folder;
        std::string runtime_folder;
        bool sound_server_named { false };
        std::vector<std::string> alsa_configurations;
    };
    static bool CanPlay(const Outputs& outputs);

    // A stream for sound of that shape, or null when the host has no sound
    // output that plays it.
    static std::unique_ptr<HostSound> Open(const WaveFormat& format);

    ~HostSound();
    HostSound(const HostSound&) = delete;
    HostSound& operator=(const HostSound&) = delete;

    // Queues whole frames; blocks while the output's buffer is full.
    void Write(const BYTE* data, std::size_t size);
    // Blocks until everything written has been heard.
    void Drain();

private:
    HostSound(void* pcm, const WaveFormat& format);

    void* m_pcm { nullptr };
    WaveFormat m_format;
};

}
