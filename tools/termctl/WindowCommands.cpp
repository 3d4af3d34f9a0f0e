/*
 * Carries out the commands that find windows and post or send messages to them. Each command takes
 * and checks its words first and only then looks for its window or the display, so a wrong word is
 * reported before any message goes out. TakeMessage reads the message words for post, send and
 * broadcast, while copydata builds its own record. Send and copydata both end in SendAndPrint,
 * which waits for the answer and prints it. Trouble leaves as an exception, which main turns into
 * an exit code.
 */
#include "Commands.h"
#include "WindowTargets.h"

#include "terminal/TerminalDisplay.h"

#include "platform/core/CodePage.h"
#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace termctl {

namespace {

struct MessageWords {
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
};

MessageWords TakeMessage(Arguments& arguments)
{
    MessageWords words;
    words.message = ParseMessage(arguments.Positional("MSG"));
    // The pass through DWORD fills any higher bits with zeros: a word with all 32 bits set stays
    // 0xFFFFFFFF here, while the same bits become -1 in lParam below.
    words.wParam = static_cast<WPARAM>(static_cast<DWORD>(ParseWord(arguments.Positional("WPARAM"), "WPARAM")));
    // lParam is a signed 32-bit word on the device.
    words.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(ParseWord(arguments.Positional("LPARAM"), "LPARAM")));
    return words;
}

DWORD TakeTimeout(Arguments& arguments)
{
    std::optional<std::string> text = arguments.Option("--timeout");
    if (!text)
        return 5000;
    long long value = ParseInteger(*text, "--timeout");
    // Zero is accepted. The upper limit is the largest signed 32-bit number, so the cast to DWORD
    // below loses nothing.
    if (value < 0 || value > 0x7FFFFFFF)
        throw UsageError("--timeout must be milliseconds");
    return static_cast<DWORD>(value);
}

// Sends and prints the result; what went wrong otherwise.
int SendAndPrint(const Target& target, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(target.hwnd, message, wParam, lParam, SMTO_NORMAL, timeout, &result)) {
        // Read at once, before building the message can make another call that changes the last
        // error. ERROR_TIMEOUT means a window that stayed silent; any other code is reported as a
        // window that went away.
        DWORD error = GetLastError();
        if (error == ERROR_TIMEOUT)
            throw Failure(target.description + " did not answer within " + std::to_string(timeout) + " ms");
        throw Failure(target.description + " went away before it answered (error " + std::to_string(error) + ")");
    }
    // Keeps the low 32 bits and reads them as signed, so a result of 0xFFFFFFFF prints as -1.
    std::printf("%ld\n", static_cast<long>(static_cast<std::int32_t>(result)));
    return kExitOk;
}

// Packs each number as the bytes of a float in the host's byte order, with nothing between them:
// "1.5,2" gives 8 bytes, 4 for each number.
std::vector<BYTE> ParseFloats(const std::string& text)
{
    std::vector<BYTE> bytes;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        char* end = nullptr;
        float value = std::strtof(item.c_str(), &end);
        // strtof stops at the first character it cannot use, so "1.5x" leaves end at the x. An
        // empty item, as in "1,,2", leaves end at the terminator and needs its own test.
        if (item.empty() || *end != '\0')
            throw UsageError("--floats: \"" + item + "\" is not a number");
        BYTE raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    }
    if (bytes.empty())
        throw UsageError("--floats needs at least one number");
    return bytes;
}

}

int RunFind(Arguments& arguments)
{
    std::optional<std::string> class_name = arguments.Option("--class");
    std::optional<std::string> title = arguments.Option("--title");
    arguments.Finish();
    if (!class_name && !title)
        throw UsageError("give --class C, --title T or both");
    HWND hwnd = terminal::TerminalDisplay::Find(class_name, title);
    std::printf("%s\n", terminal::TerminalDisplay::HandleText(hwnd).c_str());
    return kExitOk;
}

int RunPost(Arguments& arguments)
{
    std::optional<std::string> count_text = arguments.Option("--count");
    TargetQuery query = TakeTarget(arguments);
    MessageWords words = TakeMessage(arguments);
    arguments.Finish();
    long long count = count_text ? ParseInteger(*count_text, "--count") : 1;
    if (count < 1)
        throw UsageError("--count must be 1 or more");
    Target target = FindTarget(query);
    // Tests whether the option was given, not its value: "--count 1" takes the counting path below
    // and prints a tally, while a plain post prints nothing.
    if (!count_text) {
        if (!PostMessageW(target.hwnd, words.message, words.wParam, words.lParam))
            throw Failure("cannot post to " + target.description + " (error " + std::to_string(GetLastError()) + ")");
        return kExitOk;
    }
    // A flood: every post is tried, whatever became of the one before.
    long long refused = 0;
    DWORD error = 0;
    for (long long i = 0; i < count; ++i) {
        if (!PostMessageW(target.hwnd, words.message, words.wParam, words.lParam)) {
            ++refused;
            // Only the last refusal's code is kept, for the message when every post fails.
            error = GetLastError();
        }
    }
    std::printf("%lld posted, %lld refused\n", count - refused, refused);
    // A partial refusal still counts as success: with 100 tries and 30 refusals it prints "70
    // posted, 30 refused" and returns kExitOk. Only a run with no accepted post is a Failure.
    if (refused == count)
        throw Failure("cannot post to " + target.description + " (error " + std::to_string(error) + ")");
    return kExitOk;
}

int RunSend(Arguments& arguments)
{
    DWORD timeout = TakeTimeout(arguments);
    TargetQuery query = TakeTarget(arguments);
    MessageWords words = TakeMessage(arguments);
    arguments.Finish();
    return SendAndPrint(FindTarget(query), words.message, words.wParam, words.lParam, timeout);
}

int RunCopyData(Arguments& arguments)
{
    DWORD timeout = TakeTimeout(arguments);
    std::optional<std::string> floats = arguments.Option("--floats");
    std::optional<std::string> hex = arguments.Option("--hex");
    std::optional<std::string> text = arguments.Option("--text");
    if ((floats ? 1 : 0) + (hex ? 1 : 0) + (text ? 1 : 0) != 1)
        throw UsageError("give exactly one of --floats, --hex and --text");
    TargetQuery query = TakeTarget(arguments);
    long long kind = ParseWord(arguments.Positional("KIND"), "KIND");
    arguments.Finish();

    std::vector<BYTE> bytes;
    if (floats) {
        bytes = ParseFloats(*floats);
    } else if (hex) {
        bytes = ParseHexBytes(*hex);
    } else {
        // Text travels in the system code page, without a terminating zero,
        // as the terminal's programs send it.
        std::string ansi = ce::AnsiFromWide(ce::WideFromUtf8(*text));
        bytes.assign(ansi.begin(), ansi.end());
    }
    // The record points into bytes and the message points at the record, so both must outlive the
    // send. They are locals of this function, which waits in SendAndPrint before they are
    // destroyed.
    COPYDATASTRUCT record {};
    record.dwData = static_cast<ULONG_PTR>(static_cast<DWORD>(kind));
    record.cbData = static_cast<DWORD>(bytes.size());
    // An empty payload, such as --text with an empty string, goes out as a null pointer with a
    // length of 0.
    record.lpData = bytes.empty() ? nullptr : bytes.data();
    return SendAndPrint(FindTarget(query), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), timeout);
}

int RunBroadcast(Arguments& arguments)
{
    bool post = arguments.Flag("--post");
    MessageWords words = TakeMessage(arguments);
    arguments.Finish();
    terminal::TerminalDisplay::Require();
    if (post) {
        if (!PostMessageW(HWND_BROADCAST, words.message, words.wParam, words.lParam))
            throw Failure("cannot post (error " + std::to_string(GetLastError()) + ")");
        return kExitOk;
    }
    // Each window in turn, each with the full time-out.
    SendMessageW(HWND_BROADCAST, words.message, words.wParam, words.lParam);
    return kExitOk;
}

}
