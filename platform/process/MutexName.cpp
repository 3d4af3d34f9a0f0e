#include "platform/process/MutexName.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/HostStateLock.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

// Host file names are bytes of limited length; mutex names are any text.
// Letters, digits, '.', '_' and '-' stay as they are, other bytes become
// %XX; a long name keeps its start and a hash of the whole.
std::string FileNameOf(WStringView name)
{
    std::string utf8 = Utf8FromWide(name);
    std::string file = "m-";
    for (unsigned char c : utf8) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
        if (plain) {
            file.push_back(static_cast<char>(c));
        } else {
            static const char digits[] = "0123456789ABCDEF";
            file += { '%', digits[c >> 4], digits[c & 0xF] };
        }
    }
    constexpr std::size_t kLongest = 200;
    if (file.size() > kLongest) {
        std::uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : utf8)
            hash = (hash ^ c) * 1099511628211ull;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        file = file.substr(0, kLongest - 17) + suffix;
    }
    return file;
}

constexpr std::string_view kGuardName = "mutexes.lock";

std::string Folder()
{
    std::string folder = DeviceRoot::StatePath("mutexes");
    if (!folder.empty())
        ::mkdir(folder.c_str(), 0755);
    return folder;
}

bool SetOwnerLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}

std::unique_ptr<MutexName> MutexName::Open(WStringView name, bool own_if_new, bool& existed)
{
    existed = false;
    std::string folder = Folder();
    if (folder.empty())
        return nullptr;
    // Names are opened and closed one at a time among all processes, so
    // that seeing a name free and taking it are one step.
    HostStateLock guard(kGuardName, HostStateLock::Mode::Exclusive);
    if (!guard.locked())
        return nullptr;
    std::string path = folder + "/" + FileNameOf(name);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd)
        return nullptr;
    // A name nobody holds lets us lock it alone.
    existed = ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
    if (::flock(fd.get(), LOCK_SH) != 0)
        return nullptr;
    std::unique_ptr<MutexName> opened(new MutexName(std::move(fd), path));
    if (!existed && own_if_new)
        opened->TryOwn();
    return opened;
}

MutexName::~MutexName()
{
    HostStateLock guard(kGuardName, HostStateLock::Mode::Exclusive);
    m_fd.Close();
    // The file goes when nobody holds the name any more.
    UniqueFd check(::open(m_path.c_str(), O_RDWR | O_CLOEXEC));
    if (check && ::flock(check.get(), LOCK_EX | LOCK_NB) == 0)
        ::unlink(m_path.c_str());
}

bool MutexName::TryOwn()
{
    return SetOwnerLock(m_fd.get(), F_WRLCK);
}

void MutexName::Disown()
{
    SetOwnerLock(m_fd.get(), F_UNLCK);
}

}
