/*
 * Runs a private PulseAudio server for the tests and asks it about its sink through pactl. The
 * constructor makes a temporary folder, starts the server in it and returns only once pactl names
 * the null sink as the default. The volume and mute methods all go through Pactl and work on the
 * text it returns. The destructor undoes the set-up in turn: environment variable, process,
 * folder.
 */
#include "NullSinkServer.h"

#include "TiedSpawn.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

NullSinkServer::NullSinkServer()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/null-sink-XXXXXX";
    if (!::mkdtemp(folder))
        throw std::runtime_error("cannot make a folder for the sound server");
    m_folder = folder;
    std::string socket = m_folder + "/native";
    m_server = "unix:" + socket;
    // Its runtime files and cookie stay in its own folder; anyone on this
    // machine's socket may play.
    m_pid = SpawnTied({ "env", "HOME=" + m_folder, "XDG_RUNTIME_DIR=" + m_folder, "pulseaudio", "-n", "--daemonize=no",
                          "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no", "-L",
                          "module-null-sink sink_name=terminal", "-L",
                          "module-native-protocol-unix auth-anonymous=1 socket=" + socket },
        SpawnOptions { m_folder + "/server.log", -1, true });
    if (m_pid < 0)
        throw std::runtime_error("cannot start pulseaudio: is it installed (scripts/setup)?");
    ::setenv("PULSE_SERVER", m_server.c_str(), 1);
    // Up to 200 rounds with 25 ms of sleep make at least 5 s of waiting. The socket is looked for
    // first, so pactl runs only when there is something to connect to.
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(socket) && Pactl("info").find("Default Sink: terminal") != std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    throw std::runtime_error("pulseaudio did not start: see " + m_folder + "/server.log");
}

NullSinkServer::~NullSinkServer()
{
    ::unsetenv("PULSE_SERVER");
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Waiting for the exit reaps the child and keeps the server from using the folder while it
        // is removed.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // With an error code, remove_all reports a file system error here instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool NullSinkServer::Installed()
{
    return std::system("command -v pulseaudio >/dev/null 2>&1 && command -v pactl >/dev/null 2>&1") == 0;
}

std::string NullSinkServer::Pactl(const std::string& arguments) const
{
    // The shell splits the arguments into words, and error text joins the normal output.
    std::string command = "pactl --server=" + m_server + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buffer {};
        while (std::fgets(buffer.data(), buffer.size(), pipe))
            output += buffer.data();
        ::pclose(pipe);
    }
    return output;
}

long NullSinkServer::SinkVolume() const
{
    // "Volume: front-left: 26214 /  40% / -23.88 dB,   front-right: ..."
    std::string text = Pactl("get-sink-volume terminal");
    // The number starts after the 11 characters of "front-left:"; strtol skips the blanks and
    // stops at the next one, giving 26214 for the line above.
    std::size_t colon = text.find("front-left:");
    return colon == std::string::npos ? -1 : std::strtol(text.c_str() + colon + 11, nullptr, 10);
}

bool NullSinkServer::SinkMuted() const
{
    return Pactl("get-sink-mute terminal").find("Mute: yes") != std::string::npos;
}

bool NullSinkServer::SetSinkVolume(long volume) const
{
    // pactl prints nothing on success, so any text means that it failed.
    return Pactl("set-sink-volume terminal " + std::to_string(volume)).empty();
}

}
