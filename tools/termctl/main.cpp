// termctl: everything around the launcher on the simulated terminal, the
// other programs, the hardware and a person's hands.

#include "Commands.h"

#include "platform/core/DeviceRoot.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace termctl;

const Command kCommands[] = {
    { "reg", "reg get ROOT KEY VALUE | reg set ROOT KEY VALUE (--dword N | --sz TEXT | --hex BYTES)",
        "read or write the registry (ROOT: HKLM or HKCU)", RunRegistry },
    { "backlight", "backlight get | backlight set D", "read or set the backlight device value", RunBacklight },
    { "wave", "wave get | wave refuse | wave accept", "the audio device's volume word; make it refuse or accept changes", RunWave },
    { "key", "key NAME [--press | --release]",
        "a hardware event on \"PIO1:\" (callservice, launcher, volup, voldown, rearcam); a press and a release by default", RunKey },
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "usage: termctl [--root DIR] COMMAND ...\n\n"
                      "The device root is --root DIR, or else the environment variable CE_ROOT.\n\ncommands:\n");
    for (const Command& command : kCommands)
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "\n'termctl COMMAND --help' tells more.\n");
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() >= 2 && words[0] == "--root") {
        ce::DeviceRoot::Set(words[1]);
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        PrintUsage(words.empty() ? stderr : stdout);
        return words.empty() ? kExitUsage : kExitOk;
    }

    std::string name = words[0];
    words.erase(words.begin());
    for (const Command& command : kCommands) {
        if (name != command.name)
            continue;
        Arguments arguments(std::move(words));
        if (arguments.WantsHelp()) {
            std::printf("usage: termctl %s\n\n%s\n", command.usage, command.summary);
            return kExitOk;
        }
        if (ce::DeviceRoot::HostPath().empty()) {
            std::fprintf(stderr, "termctl %s: no device root (give --root DIR or set CE_ROOT)\n", command.name);
            return kExitUsage;
        }
        try {
            return command.run(arguments);
        } catch (const UsageError& error) {
            std::fprintf(stderr, "termctl %s: %s\nusage: termctl %s\n", command.name, error.what(), command.usage);
            return kExitUsage;
        } catch (const Failure& error) {
            std::fprintf(stderr, "termctl %s: %s\n", command.name, error.what());
            return kExitFailed;
        }
    }
    std::fprintf(stderr, "termctl: unknown command \"%s\"\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
