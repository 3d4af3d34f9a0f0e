#pragma once

#include "platform/devices/WaveFile.h"

#include <memory>
#include <string>

namespace ce {

// The host's sound output, through ALSA. libasound is loaded when first
// needed: a host without it, or without a sound card, simply has no sound
// output (a server, CI), which is no error.
class HostSound {
public:
    // The ALSA device that sounds play on: "default", unless the
    // environment variable CE_SOUND_DEVICE names another ("none": no sound
    // output). Tests choose one with SetDevice; an empty name is none.
    static std::string Device();
    static void SetDevice(std::string name);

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
