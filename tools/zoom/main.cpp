// termzoom: the terminal's screen at twice its size (or more) on the
// desktop, for screens whose pixels are small. The nested X server that
// holds the screen (Xephyr) cannot scale its window, so its window leaves
// the desktop and this one shows the screen instead, each pixel a square,
// and hands the pointer back to the screen at its own scale. Closing the
// window ends the program.

#include "MirroredScreen.h"
#include "ZoomWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: termzoom --terminal DISPLAY --title TITLE [--zoom N] [--at X,Y]\n";
constexpr const char* kHelp
    = "The terminal's screen (the X display DISPLAY) N times as large (2 unless told) in a window of the desktop\n"
      "(DISPLAY of the environment) titled TITLE, in place of the nested server's own window of that title, which\n"
      "leaves the desktop; --at places it.\n";

struct Options {
    std::string terminal;
    std::string title;
    int zoom { 2 };
    int x { 0 };
    int y { 0 };
};

std::optional<int> Number(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Options> Parse(const std::vector<std::string>& words, std::string& error)
{
    Options options;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        const std::string& name = words[i];
        const std::string& value = words[i + 1];
        if (name == "--terminal") {
            options.terminal = value;
        } else if (name == "--title") {
            options.title = value;
        } else if (name == "--zoom") {
            std::optional<int> zoom = Number(value);
            if (!zoom || *zoom < 1 || *zoom > 4) {
                error = "--zoom must be 1 to 4";
                return std::nullopt;
            }
            options.zoom = *zoom;
        } else if (name == "--at") {
            std::size_t comma = value.find(',');
            std::optional<int> x = Number(value.substr(0, comma));
            std::optional<int> y = comma == std::string::npos ? std::nullopt : Number(value.substr(comma + 1));
            if (!x || !y) {
                error = "--at: \"" + value + "\" is not X,Y";
                return std::nullopt;
            }
            options.x = *x;
            options.y = *y;
        } else {
            error = "unexpected argument \"" + name + "\"";
            return std::nullopt;
        }
    }
    if (words.size() % 2 != 0) {
        error = "unexpected argument \"" + words.back() + "\"";
        return std::nullopt;
    }
    if (options.terminal.empty() || options.title.empty()) {
        error = "give --terminal DISPLAY and --title TITLE";
        return std::nullopt;
    }
    return options;
}

// The nested server's own window leaves the desktop: `own`, of the same
// title, takes its place.
void Withdraw(::Display* desktop, const std::string& title, ::Window own)
{
    ::Window root = DefaultRootWindow(desktop);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(desktop, root, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(desktop, children[i], &name) && name) {
            if (title == name && children[i] != own)
                XWithdrawWindow(desktop, children[i], DefaultScreen(desktop));
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    XSync(desktop, False);
}

// A server gone is the end of the screen it showed.
int ServerGone(::Display*)
{
    _exit(0);
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    std::string error;
    std::optional<Options> options = Parse(words, error);
    if (!options) {
        std::fprintf(stderr, "termzoom: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    XSetIOErrorHandler(ServerGone);
    auto screen = zoom::MirroredScreen::Open(options->terminal);
    if (!screen) {
        std::fprintf(stderr, "termzoom: cannot watch the display \"%s\" (DAMAGE and XTEST)\n", options->terminal.c_str());
        return 3;
    }
    auto window = zoom::ZoomWindow::Open(screen->width(), screen->height(), options->zoom, options->title, options->x, options->y);
    if (!window) {
        std::fprintf(stderr, "termzoom: cannot open the desktop's display\n");
        return 3;
    }
    Withdraw(window->display(), options->title, window->window());

    zoom::ZoomWindow::Hand hand {
        [&](int x, int y) { screen->MovePointer(x, y); },
        [&](unsigned button, bool pressed) { screen->Button(button, pressed); },
    };
    std::optional<zoom::MirroredScreen::Area> changed
        = zoom::MirroredScreen::Area { 0, 0, screen->width(), screen->height() };
    while (true) {
        if (changed) {
            if (XImage* image = screen->Grab(*changed)) {
                window->Show(*image, changed->x, changed->y);
                XDestroyImage(image);
            }
        }
        // Xlib may have read events of either server already.
        pollfd waiting[2] { { screen->fd(), POLLIN, 0 }, { window->fd(), POLLIN, 0 } };
        if (!screen->HasEvents() && !window->HasEvents())
            poll(waiting, 2, -1);
        if (!window->HandleEvents(hand))
            return 0;
        screen->TakeChanges(changed);
    }
}
