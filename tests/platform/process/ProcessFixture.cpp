/*
 * Gives the process tests their common steps: writing scripts onto the device, starting programs
 * through the shell call, waiting for files these leave behind, and looking at the running
 * processes. A test usually starts a program, waits for its file and then waits on the returned
 * handle. The process list comes from the Win32 snapshot, while zombies are counted from the
 * host's /proc.
 */
#include "ProcessFixture.h"

#include "platform/Win32.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// The script gets an interpreter line but mode 0644, so it has no execute permission on the host.
void ProcessFixture::WriteScript(const std::string& relative, const std::string& body) const
{
    m_device.WriteFile(relative, "#!/bin/sh\n" + body + "\n");
    ::chmod(m_device.Host(relative).c_str(), 0644);
}

// On success the caller owns the returned process handle and must close it; on failure the result
// is null and `error`, if given, holds the reason.
HANDLE ProcessFixture::Start(const std::u16string& file, const std::u16string& parameters, DWORD* error) const
{
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    BOOL started = ShellExecuteExW(&info);
    if (error)
        *error = started ? ERROR_SUCCESS : GetLastError();
    return started ? info.hProcess : nullptr;
}

// Looks every 5 ms for up to ten seconds. A timeout gives the same empty string as an empty file,
// and a program should make its file appear complete, for example by renaming it, since mere
// existence ends the wait.
std::string ProcessFixture::WaitForFile(const std::string& relative) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_device.Exists(relative)) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_device.ReadFile(relative);
}

std::vector<std::pair<DWORD, std::string>> ProcessFixture::Snapshot()
{
    std::vector<std::pair<DWORD, std::string>> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.emplace_back(entry.th32ProcessID, ce::Utf8FromWide(entry.szExeFile));
    CloseToolhelp32Snapshot(snapshot);
    return processes;
}

bool ProcessFixture::Listed(DWORD id, const std::string& name)
{
    for (const auto& process : Snapshot()) {
        if (process.first == id && process.second == name)
            return true;
    }
    return false;
}

// Counts only direct children of this process, and returns -1 when /proc cannot be opened.
int ProcessFixture::OwnZombies()
{
    int zombies = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return -1;
    std::string own = std::to_string(::getpid());
    while (dirent* item = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + item->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are read after the last one: "42 (a) b) Z 7" gives state Z and parent 7.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        std::string parent;
        fields >> state >> parent;
        if (state == "Z" && parent == own)
            ++zombies;
    }
    ::closedir(proc);
    return zombies;
}

}
