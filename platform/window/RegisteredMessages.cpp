/*
 * Numbers each message name by its position in an append-only file that processes share, keeping
 * what was read in memory. Register answers from memory if it can; otherwise it locks the file,
 * reads what is new, appends the name if it is still absent and reads it back. NameOf catches up
 * in the same way but never writes. Both hold m_mutex throughout and call ForgetOtherRoots before
 * they touch the maps, the read offset or the partial line.
 */
#include "platform/window/RegisteredMessages.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"
#include "platform/devices/HostStateLock.h"

#include <fcntl.h>
#include <unistd.h>

namespace ce {

namespace {

// 0xFFFF - 0xC100 + 1 = 16128 names.
constexpr std::size_t kCapacity = RegisteredMessages::kLast - RegisteredMessages::kFirst + 1;
constexpr const char* kLockName = "messages.lock";

bool HasLineBreak(WStringView name)
{
    return name.find(u'\n') != WStringView::npos || name.find(u'\r') != WStringView::npos;
}

}

RegisteredMessages& RegisteredMessages::Instance()
{
    // Never destroyed: threads still running at exit may use it.
    static RegisteredMessages& table = *new RegisteredMessages;
    return table;
}

void RegisteredMessages::ForgetOtherRoots()
{
    std::uint64_t generation = DeviceRoot::Generation();
    if (generation == m_root_generation)
        return;
    m_root_generation = generation;
    m_numbers.clear();
    m_names.clear();
    // The offset and the partial line belong to the old file; kept, they would make CatchUp start
    // in the middle of the new one.
    m_read = 0;
    m_partial_line.clear();
}

void RegisteredMessages::Learn(const WString& name)
{
    WString key = FoldedCopy(name);
    // A repeated line uses up no number, since numbers follow the count of names and not of lines:
    // "A", "a", "B" give A 0xC100 and B 0xC101.
    if (m_numbers.count(key) || m_names.size() >= kCapacity)
        return;
    UINT number = kFirst + static_cast<UINT>(m_names.size());
    m_numbers.emplace(std::move(key), number);
    m_names.emplace(number, name);
}

bool RegisteredMessages::CatchUp(int fd)
{
    char buffer[4096];
    while (true) {
        // Reading at m_read lets each call open the file anew and go on where the last one
        // stopped, even after a failed read.
        ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(m_read));
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        m_read += static_cast<std::uint64_t>(got);
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                // A name may be split between two reads; it gets its number only once its line
                // break arrives.
                m_partial_line.push_back(buffer[i]);
                continue;
            }
            Learn(WideFromUtf8(m_partial_line));
            m_partial_line.clear();
        }
    }
}

UINT RegisteredMessages::Register(WStringView name)
{
    // A line break inside a name would make two lines of it and shift the numbers that follow.
    if (name.empty() || HasLineBreak(name) || name.size() > kMaxName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(m_mutex);
    ForgetOtherRoots();
    WString key = FoldedCopy(name);
    if (auto it = m_numbers.find(key); it != m_numbers.end())
        return it->second;
    std::string path = DeviceRoot::StatePath(kTableName);
    if (path.empty()) {
        Learn(WString(name));
    } else {
        HostStateLock lock(kLockName, HostStateLock::Mode::Exclusive);
        UniqueFd table(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        if (!lock.locked() || !table || !CatchUp(table.get())) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        // Checked again after catching up, as another process may have added the name in the
        // meantime. The exclusive lock is held until the line is written and read back, so no
        // other holder can append in between.
        if (!m_numbers.count(key) && m_names.size() < kCapacity) {
            std::string line = Utf8FromWide(name) + "\n";
            if (::write(table.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                SetLastError(ERROR_WRITE_FAULT);
                return 0;
            }
            // Read back as every other process reads it.
            if (!CatchUp(table.get())) {
                SetLastError(ERROR_READ_FAULT);
                return 0;
            }
        }
    }
    auto it = m_numbers.find(key);
    // With the table full, neither branch has added the name.
    if (it == m_numbers.end()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return it->second;
}

std::optional<WString> RegisteredMessages::NameOf(UINT message)
{
    if (message < kFirst || message > kLast)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    ForgetOtherRoots();
    if (!m_names.count(message)) {
        // Another process may have registered it since.
        std::string path = DeviceRoot::StatePath(kTableName);
        if (!path.empty()) {
            HostStateLock lock(kLockName, HostStateLock::Mode::Shared);
            UniqueFd table(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            // A failed read is no error here: the lookup below answers from what is already known.
            if (lock.locked() && table)
                CatchUp(table.get());
        }
    }
    auto it = m_names.find(message);
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}

}
