// What the system and service people do to the launcher from outside, and
// the SD card slot.

#include "Commands.h"

#include "terminal/LauncherControl.h"
#include "terminal/SdCard.h"

#include <cstdio>

namespace termctl {

namespace {

// The one line for a card, shared by the query and by insert. The casts match %llu whatever width
// the counts have.
void PrintCard(const terminal::SdCard::Content& card)
{
    std::printf("%llu files, %llu bytes%s\n", static_cast<unsigned long long>(card.files),
        static_cast<unsigned long long>(card.bytes), card.map_data ? ", new map data" : "");
}

}

int RunLauncher(Arguments& arguments)
{
    // Taken out first, so that --wait and its value are gone when the action is read as the next
    // word in order.
    std::optional<std::string> wait_text = arguments.Option("--wait");
    std::string action = arguments.Positional("ACTION");
    arguments.Finish();
    long long wait = wait_text ? ParseInteger(*wait_text, "--wait") : 15000;
    // Checked for every action, though only restart uses the wait: "backup --wait 600001" is a
    // usage error and starts no backup.
    if (wait < 0 || wait > 600000)
        throw UsageError("--wait must be milliseconds");
    if (action == "backup") {
        terminal::LauncherControl::Backup();
    } else if (action == "power-save") {
        terminal::LauncherControl::SaveForPowerMode();
    } else if (action == "leave") {
        terminal::LauncherControl::LeaveToDesktop();
    } else if (action == "service-taps") {
        terminal::LauncherControl::EnterServiceTaps();
    } else if (action == "restart") {
        // The only action that prints: the number Restart returns, alone on its line.
        std::printf("%u\n", static_cast<unsigned>(terminal::LauncherControl::Restart(std::chrono::milliseconds(wait))));
    } else {
        throw UsageError("unknown action \"" + action + "\" (backup, power-save, leave, service-taps or restart)");
    }
    return kExitOk;
}

int RunSdCard(Arguments& arguments)
{
    std::optional<std::string> action = arguments.OptionalPositional();
    // No action means a query. An empty slot is raised as NotFound, not printed as a card of 0
    // files.
    if (!action) {
        arguments.Finish();
        std::optional<terminal::SdCard::Content> card = terminal::SdCard::Inserted();
        if (!card)
            throw NotFound("no card in the slot");
        PrintCard(*card);
        return kExitOk;
    }
    if (*action == "insert") {
        std::string folder = arguments.Positional("FOLDER");
        arguments.Finish();
        // Insert hands back what the card holds, so no second look at the slot is needed.
        PrintCard(terminal::SdCard::Insert(folder));
        return kExitOk;
    }
    if (*action == "remove") {
        arguments.Finish();
        terminal::SdCard::Remove();
        return kExitOk;
    }
    throw UsageError("unknown action \"" + *action + "\" (insert or remove)");
}

}
