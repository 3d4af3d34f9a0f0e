#pragma once

#include "platform/module/ModuleApi.h"
#include "platform/window/WindowTypes.h"

#include <array>

namespace launcher::shell {

// The terminal's modem middleware, "MiddleWare.dll", bound at run time. Its
// whole table of entry points is looked up when it loads; the launcher only
// calls RegisterClient and DeregisterClient, the others are kept for
// programs built on this binding. Main thread only.
class MiddlewareApi {
public:
    // The entry points, in the library's table order.
    enum Entry {
        kRegisterClient,
        kDeregisterClient,
        kMessageSend,
        kMessageRead,
        kModemRssi,
        kPhoneNumber,
        kDataConnect,
        kDataDisconnect,
        kModemEcIo,
        kModemChannel,
        kModemStatus,
        kModemRegistration,
        kDial,
        kAnswer,
        kHangUp,
        kSetUserRoutes,
        kAddUserRoute,
        kDelUserRoute,
        kSystemPower,
        kModelIdentification,
        kRevisionIdentification,
        kManufactureSerialNumber,
        kQueryGpsData,
        kGetGpsData,
        kEntryCount,
    };
    static constexpr std::array<const WCHAR*, kEntryCount> kEntryNames {
        u"RegisterClient",
        u"DeregisterClient",
        u"MessageSend",
        u"MessageRead",
        u"ModemRssi",
        u"PhoneNumber",
        u"DataConnect",
        u"DataDisconnect",
        u"ModemEcIo",
        u"ModemChannel",
        u"ModemStatus",
        u"ModemRegistration",
        u"Dial",
        u"Answer",
        u"HangUp",
        u"SetUserRoutes",
        u"AddUserRoute",
        u"DelUserRoute",
        u"SystemPower",
        u"ModelIdentification",
        u"RevisionIdentification",
        u"ManufactureSerialNumber",
        u"QueryGpsData",
        u"GetGpsData",
    };
    static constexpr const WCHAR* kLibraryName = u"MiddleWare.dll";

    // -1 is never a client.
    static constexpr LONG kNoClient = -1;
    using RegisterClientProc = LONG (*)(HWND window);
    using DeregisterClientProc = LONG (*)(LONG client, LONG reserved);

    MiddlewareApi() = default;
    ~MiddlewareApi();
    MiddlewareApi(const MiddlewareApi&) = delete;
    MiddlewareApi& operator=(const MiddlewareApi&) = delete;

    // True when the library was loaded; every name it does not export stays
    // null.
    bool Load();
    // Releases the library; its entry points are gone with it.
    void Unload();
    bool Loaded() const { return m_library != nullptr; }

    FARPROC EntryPoint(Entry entry) const { return m_entry_points[entry]; }
    RegisterClientProc RegisterClient() const;
    DeregisterClientProc DeregisterClient() const;

private:
    HMODULE m_library { nullptr };
    std::array<FARPROC, kEntryCount> m_entry_points {};
};

}
