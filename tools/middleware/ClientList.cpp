/*
 * Keeps the client list in a text file that several processes share. Each operation takes the
 * list's lock and holds it while it reads and, for a change, rewrites the whole file, so no
 * process can overwrite another's change. Reading leaves out ended processes, and a later
 * successful write then drops them from the file.
 */
#include "ClientList.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/HostStateLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace middleware {

namespace {

std::string HostPath()
{
    return ce::DeviceRoot::StatePath(ClientList::kFileName);
}

bool Alive(long pid)
{
    // Signal 0 sends nothing and only checks the process. EPERM means that it exists but belongs
    // to another user, so it counts as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// One client a line: "HANDLE WINDOW PID", the window in decimal. Read and
// written under the list's lock, which the caller passes.
std::vector<Client> Read(const ce::HostStateLock&)
{
    std::vector<Client> clients;
    std::string text;
    if (!ce::HostStateFile::Read(HostPath(), text))
        return clients;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        long long handle = 0;
        unsigned long long window = 0;
        long pid = 0;
        // A damaged line or an ended process costs only its own entry; the lines after it are
        // still read.
        if (!(fields >> handle >> window >> pid) || handle <= 0 || pid <= 0 || !Alive(pid))
            continue;
        clients.push_back(
            { static_cast<LONG>(handle), reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), pid });
    }
    return clients;
}

bool Write(const ce::HostStateLock&, const std::vector<Client>& clients)
{
    std::string text;
    for (const Client& client : clients) {
        text += std::to_string(client.handle) + ' ' + std::to_string(reinterpret_cast<std::uintptr_t>(client.window))
            + ' ' + std::to_string(client.pid) + '\n';
    }
    return ce::HostStateFile::Replace(HostPath(), text, ce::HostStateFile::Durability::Transient);
}

}

LONG ClientList::Add(HWND window)
{
    ce::HostStateLock lock(kLockName, ce::HostStateLock::Mode::Exclusive);
    if (!lock.locked())
        return -1;
    std::vector<Client> clients = Read(lock);
    LONG handle = 1;
    // One more than the highest live handle: 1 and 3 give 4, an empty list gives 1. A handle can
    // be given out again once its client is gone.
    for (const Client& client : clients)
        handle = std::max(handle, client.handle + 1);
    clients.push_back({ handle, window, static_cast<long>(::getpid()) });
    return Write(lock, clients) ? handle : -1;
}

bool ClientList::Remove(LONG handle)
{
    ce::HostStateLock lock(kLockName, ce::HostStateLock::Mode::Exclusive);
    if (!lock.locked())
        return false;
    std::vector<Client> clients = Read(lock);
    std::size_t before = clients.size();
    std::erase_if(clients, [handle](const Client& client) { return client.handle == handle; });
    // Without a match nothing is written, so entries of ended processes stay in the file until
    // another change.
    return clients.size() != before && Write(lock, clients);
}

std::vector<Client> ClientList::Live()
{
    ce::HostStateLock lock(kLockName, ce::HostStateLock::Mode::Shared);
    if (!lock.locked())
        return {};
    return Read(lock);
}

}
