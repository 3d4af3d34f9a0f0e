// A long loop of sends between two programs on one X server: this program
// sends to a `termctl peer` on a private Xvfb and checks every answer. Not
// one send may fail: a send that the other program answered never times
// out. Each run times the sends beside the reference, a bare Xlib client
// message to an echo process and its answer back, taken in the same run
// in alternate blocks of a few hundred, so that both meet the machine in
// the same state; then the medians, with the goal of at most 1.5 times the
// reference.
// Usage: x11_send_bench [sends] [--runs N] [--threads N] [--timeout MS]

#include "Figures.h"
#include "PeerProcess.h"
#include "RawExchange.h"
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
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passed to the peer as its --result and compared with each answer. It differs from the 0 that
// SendLoop puts into its result first, so an answer that was never written counts as wrong.
constexpr LRESULT kAnswer = 7;
constexpr UINT kMessage = WM_USER + 300;
// Must be the first argument, since main looks for it only there.
constexpr const char* kEchoArgument = "--raw-echo";
// Only printed beside the measured ratios; missing it does not change the exit code.
constexpr double kGoal = 1.5;
// Sends and bare exchanges take turns in blocks of this many.
constexpr long kBlock = 250;

// The sends are the total over all runs and threads, not a count for each.
struct Options {
    long sends { 300000 };
    int runs { 5 };
    int threads { 1 };
    DWORD timeout_ms { 5000 };
};

// Serves twice: RunSends gathers one block in a tally of its own, then adds that to the tally of
// the whole program. The mutex guards every other field while threads add their results.
struct Tally {
    std::mutex mutex;
    std::vector<double> micros;
    long timed_out { 0 };
    long failed { 0 };
    long wrong { 0 };
};

// A word that is not an option followed by a value is taken as the number of sends, and the last
// one given wins. The lower bound of 1 on runs and threads keeps the later divisions by them from
// dividing by zero.
Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--threads" && i + 1 < argc)
            options.threads = std::max(1, std::atoi(argv[++i]));
        else if (word == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (word == "--timeout" && i + 1 < argc)
            options.timeout_ms = static_cast<DWORD>(std::atol(argv[++i]));
        else
            options.sends = std::max(1L, std::atol(argv[i]));
    }
    return options;
}

// Counts into locals and takes the lock once at the end, so that threads do not wait for each
// other between timed sends. Each send carries its number, counted from `first`, as its WPARAM.
void SendLoop(HWND peer, long sends, long first, DWORD timeout_ms, Tally& tally)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(sends));
    long timed_out = 0;
    long failed = 0;
    long wrong = 0;
    for (long i = 0; i < sends; ++i) {
        DWORD_PTR result = 0;
        // A zero return is told apart by the last error, so an ERROR_TIMEOUT left by an earlier
        // call must not be there to be read.
        SetLastError(0);
        auto start = Clock::now();
        LRESULT sent
            = SendMessageTimeoutW(peer, kMessage, static_cast<WPARAM>(first + i), 0, SMTO_NORMAL, timeout_ms, &result);
        // Failed sends are timed too, so a timeout shows in the percentiles and the longest trip.
        // The failure message below reads this entry back.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!sent) {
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

// Needs ascending, non-empty values: with none, size() - 1 would wrap around. The position is
// rounded down: for 1000 values and 0.99, 989.01 gives index 989.
double Percentile(const std::vector<double>& sorted, double fraction)
{
    auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One run's sends from every thread at once; the round trips of all.
std::vector<double> RunSends(HWND target, long sends, long first, const Options& options, Tally& tally)
{
    Tally run;
    std::vector<std::thread> threads;
    long each = sends / options.threads;
    for (int t = 0; t < options.threads; ++t) {
        // The last thread takes the remainder: 250 sends on 4 threads are 62, 62, 62 and 64.
        long count = t + 1 == options.threads ? sends - each * t : each;
        threads.emplace_back(SendLoop, target, count, first + each * t, options.timeout_ms, std::ref(run));
    }
    // The threads write to `run` on this stack frame, so all must end before it is read or goes
    // away.
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard lock(tally.mutex);
    tally.micros.insert(tally.micros.end(), run.micros.begin(), run.micros.end());
    tally.timed_out += run.timed_out;
    tally.failed += run.failed;
    tally.wrong += run.wrong;
    return run.micros;
}

}

int main(int argc, char** argv)
{
    // Comes before the server is made, because the echo belongs on the display of the program that
    // started it.
    if (argc > 1 && std::strcmp(argv[1], kEchoArgument) == 0)
        return RawExchange::RunEcho();
    Options options = ParseOptions(argc, argv);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // Declared before the device, the peer and the echo, so it is destroyed after them.
    testing_support::XvfbServer server;
    testing_support::TempDevice device;
    std::printf("load average at the start: %s\n", Figures::LoadAverage().c_str());
    if (!ce::X11Display::InstallIfAvailable()) {
        std::fprintf(stderr, "cannot open the display %s\n", server.display().c_str());
        return 2;
    }
    auto peer = testing_support::StartTermctl({ "peer", "--class", "SendLoop", "--title", "SendLoop", "--log",
                                                  "/dev/null", "--result", std::to_string(kAnswer) },
        device.Host("peer.out").string());
    HWND target = nullptr;
    // Up to 1500 tries, 10 ms apart: about 15 seconds for the peer's window to appear.
    for (int tries = 0; !target && tries < 1500; ++tries) {
        target = FindWindowW(u"SendLoop", u"SendLoop");
        if (!target)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!target) {
        std::fprintf(stderr, "the peer did not start\n");
        return 2;
    }
    RawExchange raw(self, kEchoArgument, device.Host("echo.out").string());

    Tally tally;
    std::vector<double> raw_medians;
    std::vector<double> send_medians;
    std::vector<double> ratios;
    double seconds = 0;
    long per_run = std::max(1L, options.sends / options.runs);
    std::printf("Each run, the median round trip of a send beside the bare exchange:\n");
    for (int run = 0; run < options.runs; ++run) {
        // The last run takes what the division left: 100 sends in 3 runs are 33, 33 and 34.
        long sends = run + 1 == options.runs ? options.sends - per_run * run : per_run;
        std::vector<double> reference;
        std::vector<double> sent;
        for (long done = 0; done < sends; done += kBlock) {
            long block = std::min(kBlock, sends - done);
            std::vector<double> raw_block = raw.Measure(block);
            if (raw_block.empty()) {
                std::fprintf(stderr, "the echo stopped answering\n");
                return 2;
            }
            reference.insert(reference.end(), raw_block.begin(), raw_block.end());
            // This span includes starting and joining the threads, which the single round trips
            // leave out; the bare exchanges are in neither.
            auto start = Clock::now();
            // Numbers run on through the whole program: with 60000 sends a run, the third block of
            // the second run starts at 60500.
            std::vector<double> sent_block = RunSends(target, block, per_run * run + done, options, tally);
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            sent.insert(sent.end(), sent_block.begin(), sent_block.end());
        }
        double raw_median = Median(reference);
        double send_median = Median(sent);
        raw_medians.push_back(raw_median);
        send_medians.push_back(send_median);
        // Divided within one run, so that a change of load between runs weighs on both sides.
        ratios.push_back(send_median / raw_median);
        std::printf("  run %d: %ld sends, median %.0f us against %.0f us: %.2f times (load %s)\n", run + 1, sends,
            send_median, raw_median, send_median / raw_median, Figures::LoadAverage().c_str());
        std::fflush(stdout);
    }

    // Percentile and the longest trip, read from the back, both rely on this order.
    std::sort(tally.micros.begin(), tally.micros.end());
    std::printf("%ld sends from %d thread(s) in %.1f s: %.0f sends/s\n", options.sends, options.threads, seconds,
        static_cast<double>(options.sends) / seconds);
    std::printf("round trip: median %.0f us, 99%% %.0f us, 99.99%% %.0f us, longest %.0f us\n",
        Percentile(tally.micros, 0.5), Percentile(tally.micros, 0.99), Percentile(tally.micros, 0.9999),
        tally.micros.back());
    std::printf("bare Xlib exchange: median of the runs' medians %.0f us\n", Median(raw_medians));
    std::printf("send against the bare exchange: median %.2f times, at most %.2f   goal at most %.1f times\n",
        Median(ratios), *std::max_element(ratios.begin(), ratios.end()), kGoal);
    std::printf("timed out %ld, failed otherwise %ld, wrong answers %ld\n", tally.timed_out, tally.failed, tally.wrong);
    std::printf("load average at the end: %s\n", Figures::LoadAverage().c_str());
    PostMessageW(target, WM_CLOSE, 0, 0);
    peer->Wait(5000);
    // Replaces the X11 display while its server still runs; the server ends only when main
    // returns.
    ce::Display::Install(std::make_unique<ce::NullDisplay>());
    // 1 means a send failed or was answered wrongly; 2, returned earlier, means the setup or the
    // echo failed.
    return tally.timed_out || tally.failed || tally.wrong ? 1 : 0;
}
