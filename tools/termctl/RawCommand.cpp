// termctl raw: a client message exactly as given, with the five values,
// kind and format a program of the terminal would never send; the tool the
// hostile-peer tests use to see what the terminal's programs make of it.

#include "Commands.h"
#include "WindowTargets.h"

#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Handles.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

namespace termctl {

namespace {

struct DisplayCloser {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

int TakeFormat(Arguments& arguments, std::string_view name)
{
    std::optional<std::string> text = arguments.Option(name);
    if (!text)
        return 32;
    long long format = ParseInteger(*text, name);
    if (format != 8 && format != 16 && format != 32)
        throw UsageError(std::string(name) + " is 8, 16 or 32");
    return static_cast<int>(format);
}

}

int RunRaw(Arguments& arguments)
{
    int format = TakeFormat(arguments, "--format");
    std::optional<std::string> property_hex = arguments.Option("--property");
    std::optional<std::string> property_type = arguments.Option("--property-type");
    int property_format = TakeFormat(arguments, "--property-format");
    std::optional<std::string> wait_text = arguments.Option("--wait");
    std::optional<std::string> count_text = arguments.Option("--count");
    TargetQuery query = TakeTarget(arguments);
    std::string kind_name = arguments.Positional("KIND");
    std::vector<std::string> value_words;
    for (int i = 0; i < 5; ++i)
        value_words.push_back(arguments.Positional("VALUE"));
    arguments.Finish();
    long long wait_ms = wait_text ? ParseInteger(*wait_text, "--wait") : 0;
    if (wait_ms < 0)
        throw UsageError("--wait must be milliseconds");
    long long count = count_text ? ParseInteger(*count_text, "--count") : 1;
    if (count < 1)
        throw UsageError("--count must be 1 or more");
    std::vector<std::uint8_t> property_bytes;
    if (property_hex)
        property_bytes = ParseHexBytes(*property_hex);
    Target target = FindTarget(query);

    // A connection of its own: what it sends is none of the layer's doing.
    std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        throw Failure("cannot open the X display");
    XSetErrorHandler(IgnoreErrors);
    ::Display* x = display.get();
    ::Window own = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(x, "_W32_COPYDATA_RAW", False);
    if (property_hex) {
        Atom type = XInternAtom(x, property_type.value_or("_W32_COPYDATA").c_str(), False);
        int unit = property_format / 8;
        XChangeProperty(x, own, property, type, property_format, PropModeReplace, property_bytes.data(),
            static_cast<int>(property_bytes.size()) / unit);
    }
    // "send" is a send kind of this tool's own, so that an answer can come.
    std::uint64_t token = (static_cast<std::uint64_t>(std::random_device {}()) << 32) | std::random_device {}();
    std::string kind = kind_name == "send" ? ce::SendKindName(token) : kind_name;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = ce::XWindowOf(target.hwnd);
    event.xclient.message_type = XInternAtom(x, kind.c_str(), False);
    event.xclient.format = format;
    for (int i = 0; i < 5; ++i) {
        // The words "reply" and "property" stand for this tool's window and
        // the property written with --property.
        const std::string& word = value_words[static_cast<std::size_t>(i)];
        long value = word == "reply" ? static_cast<long>(own)
            : word == "property"     ? static_cast<long>(property)
                                     : static_cast<long>(ParseWord(word, "VALUE"));
        event.xclient.data.l[i] = value;
    }
    // As fast as the server takes them: Xlib sends its buffer when full.
    for (long long i = 0; i < count; ++i)
        XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XSync(x, False);
    if (!wait_ms)
        return kExitOk;

    Atom reply_kind = XInternAtom(x, "_W32_REPLY", False);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (std::chrono::steady_clock::now() < until) {
        while (XPending(x)) {
            XEvent got;
            XNextEvent(x, &got);
            if (got.type != ClientMessage || got.xclient.message_type != reply_kind || got.xclient.format != 32)
                continue;
            long values[5];
            std::copy(got.xclient.data.l, got.xclient.data.l + 5, values);
            ce::WireReply reply = ce::WireReply::Decode(values);
            std::printf("answered %s %ld\n", reply.handled ? "handled" : "refused", static_cast<long>(reply.result));
            return kExitOk;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw Failure(target.description + " did not answer within " + std::to_string(wait_ms) + " ms");
}

}
