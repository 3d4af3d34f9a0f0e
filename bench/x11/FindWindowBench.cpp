// FindWindowW of another program's window on a private Xvfb, beside a
// lookup of one of this program's own windows, run by run: the programs of
// a terminal run beside it (a dozen `termctl peer`), the one looked for is
// the one made first (at the bottom of the stack, the last a walk from the
// top reaches), and a lookup of a title no window has is timed too, as the
// launcher makes it for a program that is not running. Goal: a median
// under 50 us for another program's window.
// Usage: x11_find_bench [lookups per run] [--runs N] [--programs N]

#include "Figures.h"
#include "PeerProcess.h"
#include "XvfbServer.h"

#include "platform/core/WideString.h"
#include "platform/window/NullDisplay.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMicros = 50;

struct Options {
    long lookups { 2000 };
    int runs { 5 };
    int programs { 12 };
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (word == "--programs" && i + 1 < argc)
            options.programs = std::max(1, std::atoi(argv[++i]));
        else
            options.lookups = std::max(1L, std::atol(argv[i]));
    }
    return options;
}

LRESULT OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The median time of `lookups` calls, in microseconds; `expected` is what
// each must return.
double MedianMicros(long lookups, const ce::WString& title, HWND expected, bool& wrong)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(lookups));
    for (long i = 0; i < lookups; ++i) {
        auto start = Clock::now();
        HWND found = FindWindowW(nullptr, title.c_str());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        wrong = wrong || found != expected;
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

}

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    testing_support::XvfbServer server;
    testing_support::TempDevice device;
    std::printf("load average at the start: %s\n", Figures::LoadAverage().c_str());
    if (!ce::X11Display::InstallIfAvailable()) {
        std::fprintf(stderr, "cannot open the display %s\n", server.display().c_str());
        return 2;
    }
    // The one looked for comes first, at the bottom of the stack.
    std::vector<std::unique_ptr<testing_support::PeerProcess>> programs;
    for (int i = 0; i < options.programs; ++i) {
        std::string name = "Program" + std::to_string(i);
        programs.push_back(
            std::make_unique<testing_support::PeerProcess>(name, name, std::vector<std::string> { "--hidden" }));
        if (!programs.back()->hwnd()) {
            std::fprintf(stderr, "%s did not start\n", name.c_str());
            return 2;
        }
    }
    WNDCLASSW own_class {};
    own_class.lpfnWndProc = OwnProc;
    own_class.lpszClassName = u"FindBench";
    RegisterClassW(&own_class);
    HWND own = CreateWindowExW(0, u"FindBench", u"OwnWindow", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    const ce::WString other_title = u"Program0";
    const HWND other = programs.front()->hwnd();
    Figures figures;
    bool wrong = false;
    std::printf(
        "Each run, the median of %ld lookups against a lookup of one of this program's windows:\n", options.lookups);
    for (int run = 0; run < options.runs; ++run) {
        figures.BeginRun();
        figures.Add("own window", MedianMicros(options.lookups, u"OwnWindow", own, wrong));
        figures.Add("another program's window", MedianMicros(options.lookups, other_title, other, wrong));
        figures.Add("no such window", MedianMicros(options.lookups, u"NotRunning", nullptr, wrong));
        std::printf("  run %d: another program's window %.1f us, no such window %.1f us, against %.1f us for "
                    "our own (load %s)\n",
            run + 1, figures.InRun("another program's window").value_or(0), figures.InRun("no such window").value_or(0),
            figures.InRun("own window").value_or(0), Figures::LoadAverage().c_str());
        std::fflush(stdout);
    }
    std::printf("FindWindowW among %d other programs, %d runs (us):\n", options.programs, options.runs);
    figures.Print("own window", "us");
    char goal[64];
    std::snprintf(goal, sizeof goal, "under %.0f us", kGoalMicros);
    figures.Print("another program's window", "us", goal);
    figures.Print("no such window", "us");
    std::printf("load average at the end: %s\n", Figures::LoadAverage().c_str());
    DestroyWindow(own);
    programs.clear();
    ce::Display::Install(std::make_unique<ce::NullDisplay>());
    if (wrong) {
        std::fprintf(stderr, "a lookup found the wrong window\n");
        return 1;
    }
    return 0;
}
