/*
 * Starts, lists and ends processes through the platform's Win32 calls, with a POSIX signal for the
 * ending. List() takes a fresh snapshot at each call, and Find() and the fallback wait in End()
 * are built on it. Nothing is kept between calls, so an id is only as current as the moment it was
 * read.
 */
#include "Programs.h"

#include "Failures.h"

#include "platform/core/UniqueFd.h"
#include "platform/core/WideString.h"
#include "platform/process/ShellExecute.h"
#include "platform/process/Toolhelp.h"

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace terminal {

namespace {

// A descriptor that becomes readable when the process ends, whoever its
// parent is; none where the kernel has no process descriptors.
ce::UniqueFd OpenProcess(pid_t pid)
{
#ifdef SYS_pidfd_open
    // A kernel without the call answers -1 even when the headers know its number, so the lack can
    // show at run time as well as at compile time.
    return ce::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return ce::UniqueFd();
#endif
}

bool Listed(DWORD id)
{
    for (const Programs::Running& program : Programs::List()) {
        if (program.id == id)
            return true;
    }
    return false;
}

}

DWORD Programs::Start(const std::string& ce_path, const std::string& parameters)
{
    ce::WString wide_path = ce::WideFromUtf8(ce_path);
    ce::WString wide_parameters = ce::WideFromUtf8(parameters);
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS hands back a process handle, from which the id is read and which
    // must then be closed here. SEE_MASK_FLAG_NO_UI keeps an error from raising a message box; the
    // exception reports it instead.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = wide_path.c_str();
    info.lpParameters = wide_parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        throw Failure("cannot start \"" + ce_path + "\" (error " + std::to_string(GetLastError()) + ")");
    DWORD id = GetProcessId(info.hProcess);
    CloseHandle(info.hProcess);
    return id;
}

std::vector<Programs::Running> Programs::List()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw Failure("cannot take a process snapshot (error " + std::to_string(GetLastError()) + ")");
    std::vector<Running> running;
    PROCESSENTRY32W entry {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        running.push_back({ entry.th32ProcessID, ce::Utf8FromWide(entry.szExeFile) });
    CloseToolhelp32Snapshot(snapshot);
    return running;
}

DWORD Programs::Find(const std::string& exe_name)
{
    ce::WString wanted = ce::WideFromUtf8(exe_name);
    for (const Running& program : List()) {
        if (ce::EqualsIgnoreCase(ce::WideFromUtf8(program.name), wanted))
            return program.id;
    }
    return 0;
}

bool Programs::End(DWORD id, std::chrono::milliseconds patience)
{
    auto pid = static_cast<pid_t>(id);
    // Opened before the signal is sent: once the process has ended, its number can pass to another
    // one, and a descriptor opened then would watch the wrong process.
    ce::UniqueFd process = OpenProcess(pid);
    // A signal that cannot be sent is a success when the process is gone from the list already,
    // and false when it is still there.
    if (::kill(pid, SIGTERM) != 0)
        return !Listed(id);
    if (process) {
        pollfd ended { process.get(), POLLIN, 0 };
        int waited = 0;
        do {
            waited = ::poll(&ended, 1, static_cast<int>(patience.count()));
        } while (waited < 0 && errno == EINTR);
        // Zero means that the patience ran out with the process still running; a positive count
        // means that it has ended.
        return waited > 0;
    }
    // Without a process descriptor, the process list tells when it is gone
    // (an ended process waiting for its parent counts as gone).
    auto until = std::chrono::steady_clock::now() + patience;
    while (Listed(id)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}
