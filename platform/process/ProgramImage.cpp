#include "platform/process/ProgramImage.h"

#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"
#include "platform/files/HostVolumes.h"
#include "platform/files/PathResolver.h"
#include "platform/process/ProcessList.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ce {

namespace {

// The kernel reads no more of a "#!" line than this.
constexpr std::size_t kHeadSize = 256;
constexpr WStringView kWindowsFolder = u"\\Windows\\";

std::string Trimmed(std::string text)
{
    const char* blanks = " \t\r";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}

bool ProgramImage::Find(WStringView file)
{
    if (file.size() >= 2 && file.front() == u'"' && file.back() == u'"')
        file = file.substr(1, file.size() - 2);
    if (file.empty())
        return FailWith(ERROR_FILE_NOT_FOUND);
    WString path(file);
    bool bare = path.find_first_of(u"\\/") == WString::npos;
    if (bare)
        path = WString(kWindowsFolder) + path;

    ResolvedPath resolved;
    if (!ResolvePath(path, resolved))
        return FALSE;
    // "\Windows" is always there on the device: a bare name that is not
    // found is a missing file.
    if (!resolved.exists)
        return FailWith(bare ? ERROR_FILE_NOT_FOUND : resolved.MissingError());
    if (resolved.IsDirectory())
        return FailWith(ERROR_ACCESS_DENIED);
    m_host_path = resolved.host;
    // The host path spells the CE path with the files' case.
    m_ce_path = HostVolumes::CePathOf(m_host_path).value_or(path);
    return ReadHead();
}

bool ProgramImage::ReadHead()
{
    char head[kHeadSize];
    ssize_t size = 0;
    {
        UniqueFd fd(::open(m_host_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd)
            return FailWithErrno(errno);
        while (true) {
            size = ::read(fd.get(), head, sizeof head);
            if (size >= 0 || errno != EINTR)
                break;
        }
    }
    // Closing the file keeps errno: a failed read still reports its error.
    if (size < 0)
        return FailWithErrno(errno);

    m_interpreter.clear();
    m_host_runnable = ::access(m_host_path.c_str(), X_OK) == 0;
    std::string_view bytes(head, static_cast<std::size_t>(size));
    if (bytes.substr(0, 4)
        == "\x7f"
           "ELF")
        return TRUE;
    if (bytes.substr(0, 2) != "#!")
        return FailWith(ERROR_BAD_EXE_FORMAT);
    auto end = bytes.find('\n');
    std::string line = Trimmed(std::string(bytes.substr(2, end == std::string_view::npos ? end : end - 2)));
    if (line.empty())
        return FailWith(ERROR_BAD_EXE_FORMAT);
    // As the kernel does: the interpreter, then the rest of the line as one
    // argument.
    auto blank = line.find_first_of(" \t");
    m_interpreter.push_back(line.substr(0, blank));
    if (blank != std::string::npos) {
        std::string argument = Trimmed(line.substr(blank));
        if (!argument.empty())
            m_interpreter.push_back(argument);
    }
    return TRUE;
}

WString ProgramImage::exe_name() const
{
    return ProcessList::BareName(m_ce_path);
}

}
