#pragma once

#include "platform/window/WindowTypes.h"

#include <string_view>
#include <vector>

namespace middleware {

struct Client {
    LONG handle { -1 };
    HWND window { nullptr };
    long pid { 0 };
};

// The windows registered with the middleware (RegisterClient), kept in
// ROOT/.device/middleware.clients for every process of the terminal: the
// middleware in each program that loads it adds and removes that program's
// clients, and termctl reads them to deliver the modem's status reports. A
// window handle is the one every process knows (a top-level window's number
// on the terminal's display). A client whose process has ended without
// deregistering is left out when the list is read and dropped when it is
// next changed.
class ClientList {
public:
    // The new client's handle (1, 2, ...; never -1), or -1 when the list
    // cannot be kept.
    static LONG Add(HWND window);
    // False when no such client is registered.
    static bool Remove(LONG handle);
    static std::vector<Client> Live();

    static constexpr std::string_view kFileName = "middleware.clients";
    static constexpr std::string_view kLockName = "middleware.lock";
};

}
