#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

// A PulseAudio sound server of the test program's own, with one null sink
// ("terminal") and no hardware. ALSA's "pulse" devices (from
// libasound2-plugins) and pactl reach it through PULSE_SERVER, which the
// server sets for the test program while it runs.
class NullSinkServer {
public:
    // Throws when the server cannot be started.
    NullSinkServer();
    ~NullSinkServer();
    NullSinkServer(const NullSinkServer&) = delete;
    NullSinkServer& operator=(const NullSinkServer&) = delete;

    // Whether this machine has a PulseAudio server to start.
    static bool Installed();

    // The sink's volume as pactl reads it (0 to 65536 for 0 to 100%), or -1.
    long SinkVolume() const;
    bool SinkMuted() const;
    // Sets the volume from outside, as another mixer on the unit would.
    bool SetSinkVolume(long volume) const;

    // What pactl prints for these arguments.
    std::string Pactl(const std::string& arguments) const;

    const std::string& server() const { return m_server; }

private:
    std::string m_folder;
    std::string m_server;
    pid_t m_pid { -1 };
};

}
