#pragma once

#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>

namespace ce {

class XConnection;
struct WireMessage;

// Registered messages travel between processes by name: the atom of
// "_W32_MESSAGE " and the name folded to one case (names compare without
// regard to case).

// The name a registered message travels by; none for other numbers. Any
// thread.
std::optional<std::string> WireNameOf(UINT message);

// The message as it travels: a named one as the atom of its name. Display
// thread.
void SetWireMessage(XConnection& connection, WireMessage& wire, UINT message, const std::optional<std::string>& name);

// The message as this process numbers it: a named one is registered here
// under its name. None when the atom names no message. Display thread.
std::optional<UINT> LocalMessageOf(XConnection& connection, const WireMessage& wire);

}
