/*
 * Keeps one small file for each registered program and turns these files into a process snapshot.
 * A record's name joins the pid with the start time from /proc/PID/stat, which tells a process
 * from a later one given the same pid, so Add, Remove and Running all read that file first.
 * Running checks every record against the live process, deletes stale ones and sorts the rest by
 * age. ProcessRegistration ties the calling program's own record to the lifetime of an object.
 */
#include "platform/process/ProcessList.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/MainModule.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

// What the kernel says of a process in /proc/PID/stat.
struct HostProcess {
    char state { '?' };
    // Kept as the kernel's text, because it is compared and put into file names unchanged.
    std::string start_time;
    DWORD parent_id { 0 };
    DWORD threads { 0 };

    // Z is a zombie and X or x a dead process: /proc may still show them, but they no longer run.
    bool Ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

std::optional<HostProcess> ReadHostProcess(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The command name in parentheses may hold blanks: fields are counted
    // after its closing parenthesis.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    HostProcess process;
    std::string field;
    // Fields count from 1 and the name is the second, so the first one read here is 3. In "42 (a
    // b) S 7 ...", S is field 3 and the parent id 7 is field 4.
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
        if (index == 3)
            process.state = field[0];
        else if (index == 4)
            process.parent_id = static_cast<DWORD>(std::strtoul(field.c_str(), nullptr, 10));
        else if (index == 20)
            process.threads = static_cast<DWORD>(std::strtoul(field.c_str(), nullptr, 10));
        else if (index == 22)
            process.start_time = field;
    }
    // The start time is the last field wanted; without it the line was too short and no record
    // name can be formed.
    if (process.start_time.empty())
        return std::nullopt;
    return process;
}

std::string Folder()
{
    return DeviceRoot::StatePath("processes");
}

std::string RecordName(pid_t pid, const std::string& start_time)
{
    return std::to_string(pid) + "-" + start_time;
}

// "1234-5678" into its id and start time; false for other names (a record
// being written, anything else).
bool ParseRecordName(const std::string& name, pid_t& pid, std::string& start_time)
{
    // Both sides of the dash must hold something: "-5678" and "1234-" are refused, and so are "."
    // and "..", which readdir also returns.
    auto dash = name.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == name.size())
        return false;
    std::string id = name.substr(0, dash);
    start_time = name.substr(dash + 1);
    auto digits = [](const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; };
    // Nine digits fit in pid_t, so stol below cannot overflow. A second dash fails the digit test
    // of the start time.
    if (!digits(id) || !digits(start_time) || id.size() > 9)
        return false;
    pid = static_cast<pid_t>(std::stol(id));
    return true;
}

}

bool ProcessList::Add(pid_t pid, WStringView exe_name)
{
    std::string folder = Folder();
    if (folder.empty())
        return false;
    std::optional<HostProcess> process = ReadHostProcess(pid);
    if (!process)
        return false;
    ::mkdir(folder.c_str(), 0755);
    // Readers see a whole record or none.
    return HostStateFile::Replace(folder + "/" + RecordName(pid, process->start_time), Utf8FromWide(exe_name) + "\n",
        HostStateFile::Durability::Transient);
}

void ProcessList::Remove(pid_t pid)
{
    std::string folder = Folder();
    // Works while /proc still shows the process, as a zombie too. Once it is reaped the record's
    // name cannot be rebuilt, and the file stays until Running deletes it.
    std::optional<HostProcess> process = ReadHostProcess(pid);
    if (folder.empty() || !process)
        return;
    ::unlink((folder + "/" + RecordName(pid, process->start_time)).c_str());
}

std::vector<ProcessList::Entry> ProcessList::Running()
{
    std::vector<std::pair<std::string, Entry>> found;
    std::string folder = Folder();
    DIR* directory = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!directory)
        return {};
    while (dirent* item = ::readdir(directory)) {
        std::string name = item->d_name;
        pid_t pid = 0;
        std::string start_time;
        if (!ParseRecordName(name, pid, start_time))
            continue;
        std::string path = folder + "/" + name;
        std::optional<HostProcess> process = ReadHostProcess(pid);
        // A record "812-5000" is stale when pid 812 now has start time 9000.
        if (!process || process->Ended() || process->start_time != start_time) {
            // The process ended, or its id went to another process since.
            ::unlink(path.c_str());
            continue;
        }
        std::string content;
        // The record can vanish after readdir named it, when its process ends meanwhile; it is
        // then left out.
        if (!HostStateFile::Read(path, content))
            continue;
        // Drops the newline that Add writes after the name.
        if (auto end = content.find('\n'); end != std::string::npos)
            content.resize(end);
        Entry entry { static_cast<DWORD>(pid), process->parent_id, process->threads, WideFromUtf8(content) };
        // Start times are counted in clock ticks; older ones are shorter.
        std::string order = std::string(20 - std::min<std::size_t>(20, start_time.size()), '0') + start_time;
        // The zeros make text order equal number order: without them "1000" would sort before
        // "950".
        found.emplace_back(order, std::move(entry));
    }
    ::closedir(directory);
    // Processes started within the same tick are ordered by pid, which keeps the result the same
    // from call to call.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.id < b.second.id;
    });
    std::vector<Entry> entries;
    for (auto& item : found)
        entries.push_back(std::move(item.second));
    return entries;
}

WString ProcessList::BareName(WStringView ce_path)
{
    // Either slash separates. A path without one is returned whole, and one that ends in a slash
    // gives an empty name.
    auto slash = ce_path.find_last_of(u"\\/");
    return WString(slash == WStringView::npos ? ce_path : ce_path.substr(slash + 1));
}

ProcessRegistration::ProcessRegistration()
    : ProcessRegistration(ProcessList::BareName(MainModule::FileName()))
{
}

ProcessRegistration::ProcessRegistration(WStringView exe_name)
    : m_registered(ProcessList::Add(::getpid(), exe_name))
{
}

ProcessRegistration::~ProcessRegistration()
{
    // The process is still running here, so /proc gives the start time that names its record. If
    // Add failed, there is nothing to remove.
    if (m_registered)
        ProcessList::Remove(::getpid());
}

}
