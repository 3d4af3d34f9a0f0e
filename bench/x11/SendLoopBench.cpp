// A long loop of sends between two programs on one X server: this program
// sends to a `termctl peer` on a private Xvfb and checks every answer. Not
// one send may fail: a send that the other program answered never times
// out. Prints the rate and the spread of the round trips.
// Usage: x11_send_bench [sends] [--threads N] [--timeout MS]

#include "PeerProcess.h"
#include "XvfbServer.h"

#include "platform/window/NullDisplay.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The peer is started with this as its `--result`, and SendLoop expects it back from each send. It
// differs from 0, the value `result` starts with, so an answer that was never filled in counts as
// wrong.
constexpr LRESULT kAnswer = 7;
constexpr UINT kMessage = WM_USER + 300;

struct Options {
    long sends { 300000 };
    int threads { 1 };
    DWORD timeout_ms { 5000 };
};

// Shared by the sending threads. Each SendLoop adds its own figures once, under the mutex; main
// reads them without it, which is sound only because it has joined the threads first.
struct Tally {
    std::mutex mutex;
    std::vector<double> micros;
    long timed_out { 0 };
    long failed { 0 };
    long wrong { 0 };
};

// Sends and threads are raised to at least 1: main divides by the thread count, and Percentile
// needs at least one sample.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--threads" && i + 1 < argc)
            options.threads = std::max(1, std::atoi(argv[++i]));
        else if (word == "--timeout" && i + 1 < argc)
            options.timeout_ms = static_cast<DWORD>(std::atol(argv[++i]));
        else
            options.sends = std::max(1L, std::atol(argv[i]));
    }
    return options;
}

// Sends one after the other and gathers the figures locally, so that threads do not wait for each
// other's lock between timed sends. `first` offsets the WPARAM, which gives each send of the run
// its own number.
void SendLoop(HWND peer, long sends, long first, DWORD timeout_ms, Tally& tally)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(sends));
    long timed_out = 0;
    long failed = 0;
    long wrong = 0;
    for (long i = 0; i < sends; ++i) {
        DWORD_PTR result = 0;
        // Cleared so that an error read after a failed send is not left over from an earlier call.
        SetLastError(0);
        auto start = Clock::now();
        LRESULT sent
            = SendMessageTimeoutW(peer, kMessage, static_cast<WPARAM>(first + i), 0, SMTO_NORMAL, timeout_ms, &result);
        // Failed sends are kept too, so a timeout of 5000 ms appears as a round trip of about
        // 5000000 us.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!sent) {
            // Read before anything is printed, since later calls may change the last error.
            DWORD error = GetLastError();
            (error == ERROR_TIMEOUT ? timed_out : failed) += 1;
            std::fprintf(stderr, "send %ld failed: error %lu after %.0f ms\n", first + i,
                static_cast<unsigned long>(error), micros.back() / 1000);
        } else if (static_cast<LRESULT>(result) != kAnswer) {
            ++wrong;
        }
    }
    std::lock_guard lock(tally.mutex);
    tally.micros.insert(tally.micros.end(), micros.begin(), micros.end());
    tally.timed_out += timed_out;
    tally.failed += failed;
    tally.wrong += wrong;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

}

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    testing_support::XvfbServer server;
    testing_support::TempDevice device;
    if (!ce::X11Display::InstallIfAvailable()) {
        std::fprintf(stderr, "cannot open the display %s\n", server.display().c_str());
        return 2;
    }
    auto peer = testing_support::StartTermctl({ "peer", "--class", "SendLoop", "--title", "SendLoop", "--log",
                                                  "/dev/null", "--result", std::to_string(kAnswer) },
        device.Host("peer.out").string());
    HWND target = nullptr;
    // Looks for the peer's window every 10 ms, so it gives up after about 15 s.
    for (int tries = 0; !target && tries < 1500; ++tries) {
        target = FindWindowW(u"SendLoop", u"SendLoop");
        if (!target)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!target) {
        std::fprintf(stderr, "the peer did not start\n");
        return 2;
    }

    Tally tally;
    auto start = Clock::now();
    std::vector<std::thread> threads;
    long each = options.sends / options.threads;
    for (int t = 0; t < options.threads; ++t) {
        // The last thread takes the remainder: 10 sends on 3 threads make 3, 3 and 4, starting at
        // 0, 3 and 6.
        long count = t + 1 == options.threads ? options.sends - each * t : each;
        threads.emplace_back(SendLoop, target, count, each * t, options.timeout_ms, std::ref(tally));
    }
    for (std::thread& thread : threads)
        thread.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Percentile and the longest time, read with `back()`, both rely on this order.
    std::sort(tally.micros.begin(), tally.micros.end());
    std::printf("%ld sends from %d thread(s) in %.1f s: %.0f sends/s\n", options.sends, options.threads, seconds,
        static_cast<double>(options.sends) / seconds);
    std::printf("round trip: median %.0f us, 99%% %.0f us, 99.99%% %.0f us, longest %.0f us\n",
        Percentile(tally.micros, 0.5), Percentile(tally.micros, 0.99), Percentile(tally.micros, 0.9999),
        tally.micros.back());
    std::printf("timed out %ld, failed otherwise %ld, wrong answers %ld\n", tally.timed_out, tally.failed, tally.wrong);
    PostMessageW(target, WM_CLOSE, 0, 0);
    peer->Wait(5000);
    // The X display is replaced while the server object still exists; as a local, it is destroyed
    // only after the return.
    ce::Display::Install(std::make_unique<ce::NullDisplay>());
    return tally.timed_out || tally.failed || tally.wrong ? 1 : 0;
}
