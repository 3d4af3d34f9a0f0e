/*
 * Maps device names to factories that supply the stream object for an open, and gives StreamObject
 * its default refusals. Registering, unregistering and opening share one locked map and build its
 * key the same way, so one leading backslash makes no difference. Registering a name again
 * replaces its factory.
 */
#include "platform/files/StreamDrivers.h"

#include <map>
#include <mutex>

namespace ce {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<WString, StreamDrivers::Factory> factories;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

WString Key(WStringView name)
{
    if (!name.empty() && name.front() == u'\\')
        name.remove_prefix(1);
    return FoldedCopy(name);
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}

BOOL StreamObject::Read(void*, DWORD, DWORD*)
{
    return FailWith(ERROR_INVALID_FUNCTION);
}

BOOL StreamObject::Write(const void*, DWORD, DWORD*)
{
    return FailWith(ERROR_INVALID_FUNCTION);
}

BOOL StreamObject::IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD*)
{
    return FailWith(ERROR_INVALID_FUNCTION);
}

void StreamDrivers::Register(WStringView name, Factory factory)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.factories[Key(name)] = std::move(factory);
}

void StreamDrivers::Unregister(WStringView name)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.factories.erase(Key(name));
}

bool StreamDrivers::IsDeviceName(WStringView name)
{
    if (!name.empty() && name.front() == u'\\')
        name.remove_prefix(1);
    // Exactly five characters must remain: "COM1:" passes, while "COM10:" and "COM1" do not.
    return name.size() == 5 && IsAsciiLetter(name[0]) && IsAsciiLetter(name[1]) && IsAsciiLetter(name[2])
        && name[3] >= u'0' && name[3] <= u'9' && name[4] == u':';
}

std::shared_ptr<StreamObject> StreamDrivers::Open(WStringView name, DWORD access, DWORD& error)
{
    // The factory is copied under the lock and called after its release. It may therefore use the
    // registry itself without deadlock, and unregistering the name meanwhile does not destroy the
    // running copy.
    Factory factory;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.factories.find(Key(name));
        if (it == registry.factories.end()) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        factory = it->second;
    }
    // Set beforehand, so a factory only has to write `error` when it refuses.
    error = ERROR_SUCCESS;
    return factory(access, error);
}

}
