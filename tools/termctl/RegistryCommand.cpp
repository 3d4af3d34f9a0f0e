/*
 * Reads or writes one registry value from the command line. RunRegistry takes the action word and
 * hands the same Arguments on to Get or Set, which take the root, key and value name and finish
 * the arguments before they touch the registry. Both hold the key through OpenKey. In Get a
 * missing key or value is an answer with an exit code of its own; other trouble is thrown for the
 * caller to report.
 */
#include "Commands.h"

#include "platform/core/WideString.h"
#include "platform/devices/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace termctl {

namespace {

HKEY ParseRoot(const std::string& text)
{
    if (text == "HKLM" || text == "HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    if (text == "HKCU" || text == "HKEY_CURRENT_USER")
        return HKEY_CURRENT_USER;
    throw UsageError("unknown root \"" + text + "\" (HKLM or HKCU)");
}

// Owns one key handle. Copying is deleted because two owners would close the same handle twice.
class OpenKey {
public:
    // With create set, an existing key is opened and a missing one is made; otherwise the key must
    // exist and is opened for reading only. A failure throws, so the destructor runs only for a
    // key that was opened.
    OpenKey(HKEY root, const std::string& path, bool create)
    {
        ce::WString wide = ce::WideFromUtf8(path);
        LONG result = create ? RegCreateKeyExW(root, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &m_key, nullptr)
                             : RegOpenKeyExW(root, wide.c_str(), 0, KEY_READ, &m_key);
        if (result != ERROR_SUCCESS)
            throw Failure("cannot " + std::string(create ? "create" : "open") + " key \"" + path + "\" (error "
                + std::to_string(result) + ")");
    }
    ~OpenKey() { RegCloseKey(m_key); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return m_key; }

private:
    HKEY m_key { nullptr };
};

int Get(Arguments& arguments)
{
    HKEY root = ParseRoot(arguments.Positional("ROOT"));
    std::string path = arguments.Positional("KEY");
    std::string name = arguments.Positional("VALUE");
    arguments.Finish();

    // This first open tells a missing key apart, so that it can end with kExitNotFound. Other
    // errors are left to OpenKey below, which opens the key again and throws with the error
    // number.
    HKEY probe = nullptr;
    ce::WString wide_path = ce::WideFromUtf8(path);
    if (RegOpenKeyExW(root, wide_path.c_str(), 0, KEY_READ, &probe) == ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "termctl reg get: no key \"%s\"\n", path.c_str());
        return kExitNotFound;
    }
    RegCloseKey(probe);
    OpenKey key(root, path, false);
    ce::WString wide_name = ce::WideFromUtf8(name);
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call reports just the type and the size in bytes, from which the buffer
    // for the second call is made.
    LONG result = RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "termctl reg get: no value \"%s\" under \"%s\"\n", name.c_str(), path.c_str());
        return kExitNotFound;
    }
    std::vector<BYTE> data(size);
    result = RegQueryValueExW(key.get(), wide_name.c_str(), nullptr, &type, data.data(), &size);
    if (result != ERROR_SUCCESS)
        throw Failure("cannot read value \"" + name + "\" (error " + std::to_string(result) + ")");

    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, data.data(), sizeof(value));
        std::printf("%u\n", value);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // size counts bytes: "ab" stored with its zero is 6 bytes, so 3 units. The loop then drops
        // the zeros at the end, since a stored string may carry one, several or none.
        std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / sizeof(char16_t));
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        std::printf("%s\n", ce::Utf8FromWide(text).c_str());
    } else {
        std::printf("%s\n", HexText(data.data(), size).c_str());
    }
    return kExitOk;
}

int Set(Arguments& arguments)
{
    std::optional<std::string> dword = arguments.Option("--dword");
    std::optional<std::string> text = arguments.Option("--sz");
    std::optional<std::string> hex = arguments.Option("--hex");
    HKEY root = ParseRoot(arguments.Positional("ROOT"));
    std::string path = arguments.Positional("KEY");
    std::string name = arguments.Positional("VALUE");
    arguments.Finish();
    if ((dword ? 1 : 0) + (text ? 1 : 0) + (hex ? 1 : 0) != 1)
        throw UsageError("give exactly one of --dword, --sz and --hex");

    DWORD type = REG_BINARY;
    std::vector<BYTE> data;
    if (dword) {
        // The wider signed type lets the range be tested before the cast: 4294967295 is taken,
        // while -1 and 4294967296 are refused instead of wrapping.
        long long value = ParseInteger(*dword, "--dword");
        if (value < 0 || value > 0xFFFFFFFFLL)
            throw UsageError("--dword must fit 32 bits");
        DWORD word = static_cast<DWORD>(value);
        type = REG_DWORD;
        data.resize(sizeof(word));
        std::memcpy(data.data(), &word, sizeof(word));
    } else if (text) {
        ce::WString wide = ce::WideFromUtf8(*text);
        type = REG_SZ;
        // The terminating zero is stored too: "ab" makes (2 + 1) * 2 = 6 bytes, an empty text 2.
        data.resize((wide.size() + 1) * sizeof(char16_t));
        std::memcpy(data.data(), wide.c_str(), data.size());
    } else {
        data = ParseHexBytes(*hex);
    }

    // Opening with create can add a key, so it waits until the value has been parsed: a refused
    // --dword leaves the registry as it was.
    OpenKey key(root, path, true);
    ce::WString wide_name = ce::WideFromUtf8(name);
    LONG result = RegSetValueExW(key.get(), wide_name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (result != ERROR_SUCCESS)
        throw Failure("cannot write value \"" + name + "\" (error " + std::to_string(result) + ")");
    return kExitOk;
}

}

int RunRegistry(Arguments& arguments)
{
    std::string action = arguments.Positional("get or set");
    if (action == "get")
        return Get(arguments);
    if (action == "set")
        return Set(arguments);
    throw UsageError("unknown action \"" + action + "\" (get or set)");
}

}
