/*
 * Plays PCM sound through libasound, whose functions are bound at run time, so that a host lacking
 * them gives a null stream and no failure. Open first asks Device for the output's name and loads
 * the library only when that name is not empty. The name comes from SetDevice, the environment or
 * a probe of the host, and is kept under a mutex for later calls. An opened stream takes whole
 * frames through Write; the destructor only closes it, so a caller that wants the end heard calls
 * Drain first.
 */
#include "platform/devices/HostSound.h"

#include "platform/core/HostLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace ce {

namespace {

// The few calls of libasound's PCM interface that playing a sound needs,
// with the numbers of its ABI.
constexpr int kStreamPlayback = 0;
constexpr int kOpenNonBlocking = 1;
constexpr int kAccessInterleaved = 3;
constexpr int kFormatU8 = 1;
constexpr int kFormatS16LE = 2;
constexpr unsigned kLatencyMicroseconds = 100000;

using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

struct Alsa {
    int (*open)(void** pcm, const char* name, int stream, int mode) { nullptr };
    int (*nonblock)(void* pcm, int nonblock) { nullptr };
    int (*set_params)(void* pcm, int format, int access, unsigned channels, unsigned rate, int soft_resample,
        unsigned latency) { nullptr };
    long (*writei)(void* pcm, const void* buffer, unsigned long frames) { nullptr };
    int (*recover)(void* pcm, int error, int silent) { nullptr };
    int (*drain)(void* pcm) { nullptr };
    int (*close)(void* pcm) { nullptr };
    int (*set_error_handler)(ErrorHandler handler) { nullptr };

    // One pointer speaks for all, because Library returns either a full table or an empty one.
    bool loaded() const { return open != nullptr; }
};

// ALSA reports a missing card on stderr; here that is an ordinary host.
void Quiet(const char*, int, const char*, int, const char*, ...)
{
}

// Loaded once and kept for the life of the process.
const Alsa& Library()
{
    static const Alsa alsa = [] {
        HostLibrary library("libasound.so.2");
        Alsa bound;
        bool complete = library.Bind("snd_pcm_open", bound.open) && library.Bind("snd_pcm_nonblock", bound.nonblock)
            && library.Bind("snd_pcm_set_params", bound.set_params) && library.Bind("snd_pcm_writei", bound.writei)
            && library.Bind("snd_pcm_recover", bound.recover) && library.Bind("snd_pcm_drain", bound.drain)
            && library.Bind("snd_pcm_close", bound.close)
            && library.Bind("snd_lib_error_set_handler", bound.set_error_handler);
        // A partly bound table is dropped as a whole, so that no caller can reach a null function
        // after loaded() said true.
        if (!complete)
            return Alsa {};
        bound.set_error_handler(Quiet);
        return bound;
    }();
    return alsa;
}

// What this host offers to play sound on.
HostSound::Outputs ThisHostsOutputs()
{
    HostSound::Outputs outputs;
    outputs.device_folder = "/dev/snd";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        outputs.runtime_folder = runtime;
    outputs.sound_server_named = std::getenv("PULSE_SERVER") != nullptr;
    outputs.alsa_configurations.push_back("/etc/asound.conf");
    if (const char* home = std::getenv("HOME"))
        outputs.alsa_configurations.push_back(std::string(home) + "/.asoundrc");
    return outputs;
}

struct DeviceChoice {
    std::mutex mutex;
    bool chosen { false };
    std::string name;
};

DeviceChoice& Choice()
{
    // Never destroyed, so that the mutex and the name stay usable while static objects are torn
    // down at exit.
    static DeviceChoice& choice = *new DeviceChoice;
    return choice;
}

}

std::string HostSound::Device()
{
    DeviceChoice& choice = Choice();
    std::lock_guard lock(choice.mutex);
    if (!choice.chosen) {
        const char* configured = std::getenv("CE_SOUND_DEVICE");
        // A configured name is taken as it stands and skips the probe. "none" is stored as the
        // empty name, which Open reads as no output.
        std::string name = configured ? configured : CanPlay(ThisHostsOutputs()) ? "default" : "none";
        choice.name = name == "none" ? std::string() : name;
        choice.chosen = true;
    }
    return choice.name;
}

bool HostSound::CanPlay(const Outputs& outputs)
{
    namespace fs = std::filesystem;
    // With an error code the file system calls do not throw, so a path that is missing or cannot
    // be read counts as absent.
    std::error_code error;
    if (outputs.sound_server_named)
        return true;
    for (const std::string& configuration : outputs.alsa_configurations) {
        if (fs::exists(configuration, error))
            return true;
    }
    if (!outputs.runtime_folder.empty()) {
        for (const char* socket : { "pulse/native", "pipewire-0" }) {
            if (fs::exists(fs::path(outputs.runtime_folder) / socket, error))
                return true;
        }
    }
    // Playback nodes are named pcmC<card>D<device>p.
    for (fs::directory_iterator it(outputs.device_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // "pcmC0D0p" matches; the capture node "pcmC0D0c" and the control node "controlC0" do not.
        if (name.starts_with("pcmC") && name.ends_with("p"))
            return true;
    }
    return false;
}

void HostSound::SetDevice(std::string name)
{
    DeviceChoice& choice = Choice();
    std::lock_guard lock(choice.mutex);
    choice.name = std::move(name);
    choice.chosen = true;
}

std::unique_ptr<HostSound> HostSound::Open(const WaveFormat& format)
{
    std::string device = Device();
    if (device.empty())
        return nullptr;
    const Alsa& alsa = Library();
    if (!alsa.loaded())
        return nullptr;
    // Opened without waiting, so a device that another program holds counts
    // as no output instead of stopping the caller; played with waiting.
    void* pcm = nullptr;
    if (alsa.open(&pcm, device.c_str(), kStreamPlayback, kOpenNonBlocking) < 0)
        return nullptr;
    int sample_format = format.bits == 8 ? kFormatU8 : kFormatS16LE;
    // Waiting is switched back on before any write, because Write relies on writei blocking while
    // the buffer is full. The 1 after the rate lets ALSA resample when the device lacks that rate.
    if (alsa.nonblock(pcm, 0) < 0
        || alsa.set_params(
               pcm, sample_format, kAccessInterleaved, format.channels, format.rate, 1, kLatencyMicroseconds)
            < 0) {
        // No HostSound owns the handle yet, so its destructor cannot close it.
        alsa.close(pcm);
        return nullptr;
    }
    return std::unique_ptr<HostSound>(new HostSound(pcm, format));
}

HostSound::HostSound(void* pcm, const WaveFormat& format)
    : m_pcm(pcm)
    , m_format(format)
{
}

HostSound::~HostSound()
{
    Library().close(m_pcm);
}

void HostSound::Write(const BYTE* data, std::size_t size)
{
    const Alsa& alsa = Library();
    // Bytes after the last whole frame are not played: with a block_align of 4, 1003 bytes make
    // 250 frames and leave 3 bytes. The block_align must not be zero.
    unsigned long frames = size / m_format.block_align;
    while (frames > 0) {
        long written = alsa.writei(m_pcm, data, frames);
        if (written < 0) {
            // An underrun or a suspended device is recovered from; anything
            // else ends the sound early.
            if (alsa.recover(m_pcm, static_cast<int>(written), 1) < 0)
                return;
            // Neither the count nor the pointer has moved, so the same frames are sent again.
            continue;
        }
        // ALSA may take fewer frames than offered: if 100 of 250 four-byte frames are taken, 150
        // remain and data moves on by 400 bytes.
        frames -= static_cast<unsigned long>(written);
        data += static_cast<std::size_t>(written) * m_format.block_align;
    }
}

void HostSound::Drain()
{
    Library().drain(m_pcm);
}

}
