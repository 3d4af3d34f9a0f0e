/*
 * Writes a small file named after this process's id on construction and deletes it on destruction.
 * It has two lines, the executable name and the start time read from /proc.
 */
#include "ProcessRecord.h"

#include "CommandLine.h"

#include "platform/core/DeviceRoot.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace termctl {

std::string ProcessRecord::StartTimeOf(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return {};
    // The command name in parentheses may hold blanks: fields are counted
    // after its closing parenthesis; the start time is field 22.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Counting starts at 3 because the id and the name are fields 1 and 2.
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
        if (index == 22)
            return field;
    }
    return {};
}

ProcessRecord::ProcessRecord(const std::string& executable_name)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::path(ce::DeviceRoot::StatePath("processes"));
    std::error_code error;
    // The error is not looked at here; without the folder, the write below fails and throws.
    fs::create_directories(folder, error);
    long pid = static_cast<long>(getpid());
    fs::path path = folder / std::to_string(pid);
    fs::path staged = folder / ("." + std::to_string(pid) + ".new");
    {
        // The end of this block closes the file, so its contents are written out before the
        // rename.
        std::ofstream out(staged, std::ios::trunc);
        out << executable_name << '\n' << StartTimeOf(pid) << '\n';
        if (!out)
            throw Failure("cannot record the process name in " + folder.string());
    }
    // Readers see a whole record or none.
    fs::rename(staged, path, error);
    if (error)
        throw Failure("cannot record the process name in " + folder.string());
    m_path = path.string();
}

ProcessRecord::~ProcessRecord()
{
    std::error_code error;
    // The error_code form does not throw on a failed removal, which a destructor must not do.
    std::filesystem::remove(m_path, error);
}

}
