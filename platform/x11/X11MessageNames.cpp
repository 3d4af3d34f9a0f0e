/*
 * Converts message numbers to and from their form on the wire. A registered message may have a
 * different number in each process, so it goes out as the atom of its prefixed name, while other
 * numbers travel unchanged.
 */
#include "platform/x11/X11MessageNames.h"

#include "platform/core/WideString.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/XConnection.h"

namespace ce {

namespace {

const std::string kPrefix = "_W32_MESSAGE ";

}

std::optional<std::string> WireNameOf(UINT message)
{
    WCHAR name[256];
    // Registered messages are numbered from 0xC000 up; 0x8001, for example, keeps its number.
    if (message < 0xC000 || !RegisteredMessageName(message, name, 256))
        return std::nullopt;
    return kPrefix + Utf8FromWide(FoldedCopy(name));
}

void SetWireMessage(XConnection& connection, WireMessage& wire, UINT message, const std::optional<std::string>& name)
{
    wire.message = name ? static_cast<UINT>(connection.Intern(*name)) : message;
    wire.named = name.has_value();
}

std::optional<UINT> LocalMessageOf(XConnection& connection, const WireMessage& wire)
{
    if (!wire.named)
        return wire.message;
    std::optional<std::string> name = connection.AtomName(static_cast<Atom>(wire.message));
    // Searching back from position 0 can match only at the start, so this tests for the prefix.
    if (!name || name->rfind(kPrefix, 0) != 0)
        return std::nullopt;
    UINT message = RegisterWindowMessageW(WideFromUtf8(name->substr(kPrefix.size())).c_str());
    if (!message)
        return std::nullopt;
    return message;
}

}
