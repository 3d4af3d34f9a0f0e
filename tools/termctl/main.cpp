// termctl: everything around the launcher on the simulated terminal, the
// other programs, the hardware and a person's hands.

#include "Commands.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/DeviceProfile.h"
#include "platform/files/HostVolumes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace termctl;

// main takes the first entry whose name equals the command word, so names must be unique. The name
// and summary appear in the general list, in this order; the usage line appears in the command's
// own help and after a usage error. The last field is the function that does the work and returns
// the exit code.
const Command kCommands[] = {
    { "peer",
        "peer --class C --title T [--exe NAME] [--log FILE] [--args-log FILE] [--result N] [--hidden] [--rect X,Y,W,H] "
        "[--picture CE_PATH] [--hang-on MSG] [--die-on MSG] [--slow-on MSG [--slow-for MS]] [--start-after MS] "
        "[--quit-on MSG] [-- ARGS...]",
        "run as another program: a window of that class and title that logs every message it receives as a JSON line "
        "(to FILE, else standard output); --result answers sends from other programs; --picture shows a picture of the "
        "device in the window instead of its title; --hang-on stops answering for good once MSG comes, --die-on ends "
        "the program at once without answering, --slow-on takes MS (1000 unless --slow-for says otherwise) over MSG "
        "every time, --start-after makes the window MS before the program first looks for messages; it ends on "
        "WM_CLOSE or WM_DESTROY, and on MSG given with --quit-on",
        RunPeer },
    { "find", "find [--class C] [--title T]",
        "print the handle of the first window with that class and title, in decimal", RunFind },
    { "post", "post (--class C | --title T | --hwnd H) MSG WPARAM LPARAM [--count N]",
        "post a message (MSG: a number, WM_USER+N, a standard name such as WM_CLOSE, or any other name as a registered "
        "message); "
        "--count posts it N times as fast as it can and prints how many posts were refused",
        RunPost },
    { "send", "send (--class C | --title T | --hwnd H) MSG WPARAM LPARAM [--timeout MS]",
        "send a message and print the result (gives up after 5000 ms unless --timeout says otherwise)", RunSend },
    { "copydata",
        "copydata (--class C | --title T | --hwnd H) KIND (--floats A,B | --hex BYTES | --text TEXT) [--timeout MS]",
        "send WM_COPYDATA of that kind: 32-bit floats, bytes, or text in the system code page; print the result",
        RunCopyData },
    { "broadcast", "broadcast MSG WPARAM LPARAM [--post]", "send (or post) a message to every top-level window",
        RunBroadcast },
    { "raw",
        "raw (--class C | --title T | --hwnd H) KIND V0 V1 V2 V3 V4 [--format 8|16|32] [--property HEX "
        "[--property-type NAME] [--property-format 8|16|32]] [--count N] [--wait MS]",
        "send one client message exactly as given, as no program of the terminal would: KIND is an atom name (\"send\" "
        "a send kind of the tool's own), a value \"reply\" is the tool's own window and \"property\" the property "
        "written there with --property; --count sends it N times as fast as the server takes them; --wait prints the "
        "answer to a send",
        RunRaw },
    { "tap", "tap X Y", "press and release at a point of the screen", RunTap },
    { "press", "press X Y", "press at a point of the screen", RunPress },
    { "release", "release X Y", "release at a point of the screen", RunRelease },
    { "msgbox", "msgbox [--answer ok|yes|no|cancel] [--wait MS]",
        "print the open message box's caption and text, and answer it; --wait gives a box time to open",
        RunMessageBox },
    { "screenshot", "screenshot FILE.png [--title T]", "the screen, or the window with that title, as a PNG file",
        RunScreenshot },
    { "reg", "reg get ROOT KEY VALUE | reg set ROOT KEY VALUE (--dword N | --sz TEXT | --hex BYTES)",
        "read or write the registry (ROOT: HKLM or HKCU)", RunRegistry },
    { "backlight", "backlight get | backlight set D", "read or set the backlight device value", RunBacklight },
    { "wave", "wave get | wave refuse | wave accept",
        "the audio device's volume word; make it refuse or accept changes", RunWave },
    { "key", "key NAME [--press | --release]",
        "a hardware event on \"PIO1:\" (callservice, launcher, volup, voldown, rearcam); a press and a release by "
        "default",
        RunKey },
    { "modem", "modem [--rssi DBM --ecio DB]",
        "set the modem's signal and send it to the windows registered with the middleware as their status report; "
        "without options print it",
        RunModem },
    { "sdcard", "sdcard [insert FOLDER | remove]",
        "put a card in the SD card slot, a copy of FOLDER: new map data (it becomes \\SDMMC\\kaTrip\\VXRoad, which "
        "the launcher takes into flash at its next start) or a whole card (a folder holding kaTrip/VXRoad); take the "
        "card out; without an action print what the card holds",
        RunSdCard },
    { "launcher", "launcher backup | power-save | leave | service-taps | restart [--wait MS]",
        "what the system does to the launcher: the backup message (the memory disk's navigation data back to flash), "
        "the power mode in which it saves its state, the command that leaves to the desktop, the service tap sequence "
        "on the screen; restart ends it as the system does and starts \\ResidentFlash\\Quilmet\\Launcher\\"
        "Launcher.exe again, printing its id once it answers (within 15000 ms each unless --wait says otherwise)",
        RunLauncher },
    { "run", "run CE_PATH [ARGS...] [-- ARGS...]",
        "start a program of the terminal as ShellExecuteExW does (a bare name is looked up in \\Windows; the words "
        "after "
        "the path are its command line) and print its process id",
        RunRun },
    { "ps", "ps", "list the terminal's running processes, one \"ID NAME\" line each, as the process snapshot does",
        RunPs },
    { "memory", "memory [--store PAGES] [--ram PAGES]",
        "print the memory division (store and program pages, page size); --store moves pages between the two, "
        "--ram sets the program side",
        RunMemory },
};

// The caller chooses the stream: standard output when help was asked for, standard error when the
// list follows a mistake.
void PrintUsage(FILE* out)
{
    std::fprintf(out,
        "usage: termctl [--root DIR] COMMAND ...\n\n"
        "The device root is --root DIR, or else the environment variable CE_ROOT. On a unit, CE_PROFILE names\n"
        "its device profile, whose volumes CE paths resolve into.\n\ncommands:\n");
    // Names are padded to 11 columns. The longest, "screenshot", has 10 letters and so keeps one
    // space before its summary; a longer name needs a wider field.
    for (const Command& command : kCommands)
        std::fprintf(out, "  %-11s%s\n", command.name, command.summary);
    std::fprintf(out, "\n'termctl COMMAND --help' tells more.\n");
}

// On a unit (CE_PROFILE), CE paths below the volumes its profile binds
// resolve as the launcher resolves them. termctl plays the rest of the
// hardware as on the simulated terminal.
bool UseUnitVolumes(const char* command)
{
    const char* path = std::getenv("CE_PROFILE");
    // An unset or empty CE_PROFILE is no error: nothing is bound and the command goes on.
    if (!path || !*path)
        return true;
    std::string error;
    std::optional<ce::DeviceProfile> profile = ce::DeviceProfile::Read(path, error);
    // Reported here because main calls this function outside its try block. The false result makes
    // main stop with kExitUsage before the command runs.
    if (!profile) {
        std::fprintf(stderr, "termctl %s: %s\n", command, error.c_str());
        return false;
    }
    std::vector<ce::HostVolumes::Volume> volumes;
    // Only the name and the host path of each volume are carried over from the profile.
    for (const ce::DeviceProfile::Volume& volume : profile->volumes)
        volumes.push_back({ volume.name, volume.host_path });
    ce::HostVolumes::Bind(std::move(volumes));
    return true;
}

}

// Works in a fixed order: device root, general help, choice of command, the command's own help,
// root check, unit volumes, and then the command itself. Each step can end the program with its
// own exit code, so a command starts only when a root is known and any profile has been read.
int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    // --root counts only as the very first word; after the command name it is left among that
    // command's arguments. A lone --root without a directory fails the size test and ends below as
    // an unknown command.
    if (words.size() >= 2 && words[0] == "--root") {
        ce::DeviceRoot::Set(words[1]);
        // Removes both words, so that "--root DIR ps" leaves "ps" in front, where the rest of main
        // expects the command.
        words.erase(words.begin(), words.begin() + 2);
    }
    // The test for no words must come first, since the others read words[0]. A bare "--root DIR"
    // also ends here. No command is a usage error on standard error, while --help succeeds on
    // standard output.
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        PrintUsage(words.empty() ? stderr : stdout);
        return words.empty() ? kExitUsage : kExitOk;
    }

    // A copy, because the word is erased on the next line and the name is still needed for the
    // search and for the message about an unknown command.
    std::string name = words[0];
    words.erase(words.begin());
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        // Moving words away inside the loop works because every path after this point leaves main,
        // so no later pass finds them empty.
        Arguments arguments(std::move(words));
        // Answered before the root and the profile are checked, so a command's help can be read
        // without either of them.
        if (arguments.WantsHelp()) {
            std::printf("usage: termctl %s\n\n%s\n", command.usage, command.summary);
            return kExitOk;
        }
        // The root must be set before this check, which is why --root is handled at the top of
        // main.
        if (ce::DeviceRoot::HostPath().empty()) {
            std::fprintf(stderr, "termctl %s: no device root (give --root DIR or set CE_ROOT)\n", command.name);
            return kExitUsage;
        }
        // Must come before the run, so that the volumes are bound by the time the command uses CE
        // paths.
        if (!UseUnitVolumes(command.name))
            return kExitUsage;
        // Commands report trouble by throwing, and each kind gets its own exit code, so a script
        // can tell a wrong call, a missing thing and failed work apart.
        try {
            return command.run(arguments);
        } catch (const UsageError& error) {
            // Adds the usage line to the reason. "termctl find" without options prints "termctl
            // find: give --class C, --title T or both" and then "usage: termctl find [--class C]
            // [--title T]".
            std::fprintf(stderr, "termctl %s: %s\nusage: termctl %s\n", command.name, error.what(), command.usage);
            return kExitUsage;
        } catch (const NotFound& error) {
            std::fprintf(stderr, "termctl %s: %s\n", command.name, error.what());
            return kExitNotFound;
        } catch (const Failure& error) {
            std::fprintf(stderr, "termctl %s: %s\n", command.name, error.what());
            return kExitFailed;
        }
    }
    // Reached only when no table entry matched. The reason is printed before the list of commands.
    std::fprintf(stderr, "termctl: unknown command \"%s\"\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
