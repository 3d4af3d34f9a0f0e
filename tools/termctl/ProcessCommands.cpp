#include "Commands.h"

#include "terminal/Programs.h"

#include "platform/core/UniqueFd.h"
#include "platform/process/MemoryDivision.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace termctl {

namespace {

// While it lives, the standard output is the standard error.
class OutputToErrors {
public:
    OutputToErrors()
        : m_saved(::fcntl(1, F_DUPFD_CLOEXEC, 3))
    {
        std::fflush(stdout);
        ::dup2(2, 1);
    }
    ~OutputToErrors()
    {
        if (m_saved)
            ::dup2(m_saved.get(), 1);
    }
    OutputToErrors(const OutputToErrors&) = delete;
    OutputToErrors& operator=(const OutputToErrors&) = delete;

private:
    ce::UniqueFd m_saved;
};

}

int RunRun(Arguments& arguments)
{
    std::string path = arguments.Positional("CE_PATH");
    std::vector<std::string> words = arguments.Rest();
    std::vector<std::string> leading;
    while (std::optional<std::string> word = arguments.OptionalPositional())
        leading.push_back(*word);
    arguments.Finish();
    words.insert(words.begin(), leading.begin(), leading.end());
    // The program's command line is one text, as on the device.
    std::string parameters;
    for (const std::string& word : words)
        parameters += (parameters.empty() ? "" : " ") + word;

    // The program writes to termctl's standard error: the standard output
    // carries the id alone, and whoever reads it to its end (`$(termctl
    // run ...)`) is not kept waiting until the program ends.
    DWORD id = 0;
    {
        OutputToErrors started_program_output;
        id = terminal::Programs::Start(path, parameters);
    }
    std::printf("%u\n", static_cast<unsigned>(id));
    return kExitOk;
}

int RunPs(Arguments& arguments)
{
    arguments.Finish();
    for (const terminal::Programs::Running& program : terminal::Programs::List())
        std::printf("%u %s\n", static_cast<unsigned>(program.id), program.name.c_str());
    return kExitOk;
}

int RunMemory(Arguments& arguments)
{
    std::optional<std::string> store = arguments.Option("--store");
    std::optional<std::string> ram = arguments.Option("--ram");
    arguments.Finish();
    ce::MemoryDivision::Pages pages = ce::MemoryDivision::Read();
    if (store || ram) {
        auto pages_of = [](const std::string& text, const char* what) {
            long long value = ParseInteger(text, what);
            // Zero is refused, as is a value the cast to DWORD would cut.
            if (value <= 0 || value > 0xFFFFFFFFLL)
                throw UsageError(std::string(what) + " must be a number of pages above 0");
            return static_cast<DWORD>(value);
        };
        // Taken from the division as it was read, before store is replaced.
        DWORD total = pages.Total();
        if (store)
            pages.store = pages_of(*store, "--store");
        // With --ram given, the numbers are used as they stand and their sum may differ from the
        // old total; a store that was not given keeps its value.
        if (ram) {
            pages.ram = pages_of(*ram, "--ram");
        } else if (pages.store >= total) {
            // Also keeps the unsigned subtraction below from wrapping. Of 100 pages, a store of 40
            // leaves 60, while 100 is refused.
            throw UsageError("--store " + std::to_string(pages.store) + " leaves programs no page of the "
                + std::to_string(total) + " (give --ram as well)");
        } else {
            // Memory moves between the two sides, as on the device.
            pages.ram = total - pages.store;
        }
        if (!ce::MemoryDivision::Write(pages))
            throw Failure("cannot store the memory division");
    }
    std::printf("store %u\nram %u\npage %u\n", static_cast<unsigned>(pages.store), static_cast<unsigned>(pages.ram),
        static_cast<unsigned>(pages.page_size));
    return kExitOk;
}

}
