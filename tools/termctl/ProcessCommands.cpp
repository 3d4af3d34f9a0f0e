/*
 * Starts a program, lists the running processes, and shows or changes how memory pages are divided
 * between the store and programs. RunRun and RunPs print process ids; RunMemory prints the
 * division in force once any change is stored. The commands work independently of each other, and
 * what the system refuses is thrown as Failure.
 */
#include "Commands.h"

#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/WideString.h"
#include "platform/process/MemoryDivision.h"
#include "platform/process/ShellExecute.h"
#include "platform/process/Toolhelp.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace termctl {

int RunRun(Arguments& arguments)
{
    std::string path = arguments.Positional("CE_PATH");
    // Taken out before the loop below, which then sees only words ahead of "--". For "P a b -- -x
    // c" the program P gets "a b -x c". An option-like word before "--" is left for Finish to
    // refuse.
    std::vector<std::string> words = arguments.Rest();
    std::vector<std::string> leading;
    while (std::optional<std::string> word = arguments.OptionalPositional())
        leading.push_back(*word);
    arguments.Finish();
    words.insert(words.begin(), leading.begin(), leading.end());
    // The program's command line is one text, as on the device.
    std::string parameters;
    // Words are joined with single blanks and no quoting, so a word that holds a blank looks like
    // two in the result.
    for (const std::string& word : words)
        parameters += (parameters.empty() ? "" : " ") + word;

    ce::WString wide_path = ce::WideFromUtf8(path);
    ce::WString wide_parameters = ce::WideFromUtf8(parameters);
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS makes the call hand back hProcess, which is needed for the id and
    // closed below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = wide_path.c_str();
    info.lpParameters = wide_parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The program writes to termctl's standard error: the standard output
    // carries the id alone, and whoever reads it to its end (`$(termctl
    // run ...)`) is not kept waiting until the program ends.
    std::fflush(stdout);
    // The copy is numbered 3 or higher to stay clear of the standard streams, and closes on exec
    // so that the started program does not inherit it.
    ce::UniqueFd saved_output(::fcntl(1, F_DUPFD_CLOEXEC, 3));
    ::dup2(2, 1);
    BOOL started = ShellExecuteExW(&info);
    // Kept now, before putting the output back can disturb it.
    DWORD error = GetLastError();
    if (saved_output)
        ::dup2(saved_output.get(), 1);
    if (!started)
        throw Failure("cannot start \"" + path + "\" (error " + std::to_string(error) + ")");
    std::printf("%u\n", static_cast<unsigned>(GetProcessId(info.hProcess)));
    CloseHandle(info.hProcess);
    return kExitOk;
}

int RunPs(Arguments& arguments)
{
    arguments.Finish();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw Failure("cannot take a process snapshot (error " + std::to_string(GetLastError()) + ")");
    PROCESSENTRY32W entry {};
    // Process32FirstW expects the structure's size to be filled in by its caller.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        std::printf("%u %s\n", static_cast<unsigned>(entry.th32ProcessID), ce::Utf8FromWide(entry.szExeFile).c_str());
    CloseToolhelp32Snapshot(snapshot);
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
