/*
 * Carries out the Win32 registry calls on one text file shared between processes. A handle holds
 * just a path: PathOfKey turns it, or a predefined root, back into text, AppendSubKey adds the
 * sub-key, and the call looks the path up afresh in the content that RegistryFile::Read or
 * RegistryFile::Update hands to its lambda. A key removed since it was opened therefore shows up
 * as ERROR_KEY_DELETED at the next query or set. Lambdas given to Update set `changed` to say
 * whether there is anything to write.
 */
#include "platform/devices/Registry.h"

#include "platform/core/HandleTable.h"
#include "platform/core/WideString.h"
#include "platform/devices/RegistryFile.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ce::RegistryContent;
using ce::RegistryFile;
using ce::RegistryKeyEntry;
using ce::WString;
using ce::WStringView;

// An open key: the full path it was opened with. The key itself lives in
// the shared file and may be changed or removed by another process
// meanwhile.
class RegistryKeyObject final : public ce::KernelObject {
public:
    explicit RegistryKeyObject(WString path)
        : m_path(std::move(path))
    {
    }

    const WString& path() const { return m_path; }

private:
    WString m_path;
};

// The full path behind a predefined root or an open key; false for
// anything else.
bool PathOfKey(HKEY key, WString& path)
{
    // The roots are fixed values and not entries of the handle table, so they are matched before
    // the table is asked.
    if (key == HKEY_CURRENT_USER) {
        path = WString(RegistryContent::kCurrentUser);
        return true;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        path = WString(RegistryContent::kLocalMachine);
        return true;
    }
    auto object = ce::HandleTable::Instance().Get<RegistryKeyObject>(key);
    if (!object)
        return false;
    path = object->path();
    return true;
}

// Appends a sub-key path to `path`. Leading and trailing backslashes are
// dropped; an empty component in between, or a control character (which
// the file could not hold on one line), makes the path bad, and so does a
// path longer than a key's may be.
LONG AppendSubKey(WString& path, LPCWSTR sub_key)
{
    WStringView rest = sub_key ? WStringView(sub_key) : WStringView();
    while (!rest.empty() && rest.front() == u'\\')
        rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == u'\\')
        rest.remove_suffix(1);
    // A null sub-key, or one of nothing but backslashes, means the key itself.
    if (rest.empty())
        return ERROR_SUCCESS;
    if (rest.find(u"\\\\") != WStringView::npos)
        return ERROR_BAD_PATHNAME;
    for (char16_t c : rest) {
        if (c < 0x20)
            return ERROR_INVALID_PARAMETER;
    }
    // The 1 is the joining backslash. All checks come before the first append, so a refused
    // sub-key leaves `path` as it was.
    if (path.size() + 1 + rest.size() > RegistryContent::kMaxPathLength)
        return ERROR_INVALID_PARAMETER;
    path += u'\\';
    path += rest;
    return ERROR_SUCCESS;
}

// A root exists even when the content has no entry for it, which is the case until a value or a
// key below it is created.
bool KeyExists(const RegistryContent& content, WStringView path)
{
    return RegistryContent::IsRootName(path) || content.FindKey(path) != nullptr;
}

// Each call adds an object of its own, so opening the same key twice gives two handles to be
// closed separately.
HKEY NewHandle(WString path)
{
    return static_cast<HKEY>(ce::HandleTable::Instance().Add(std::make_shared<RegistryKeyObject>(std::move(path))));
}

// The path of an open key as the file spells it now.
WString StoredPath(const RegistryContent& content, const WString& path)
{
    // Callers have made sure the key exists, so a missing entry here means a root without one, and
    // the path as given serves.
    const RegistryKeyEntry* entry = content.FindKey(path);
    return entry ? entry->path : path;
}

}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    WString path;
    if (!PathOfKey(key, path))
        return ERROR_INVALID_HANDLE;
    if (LONG bad = AppendSubKey(path, subKey); bad != ERROR_SUCCESS)
        return bad;
    WString found;
    LONG status = RegistryFile::Read([&](const RegistryContent& content) -> LONG {
        if (!KeyExists(content, path))
            return ERROR_FILE_NOT_FOUND;
        found = StoredPath(content, path);
        return ERROR_SUCCESS;
    });
    // The handle is made only once the key was found; on failure `*result` keeps the null set at
    // the start, and nothing is left in the table to close.
    if (status == ERROR_SUCCESS)
        *result = NewHandle(std::move(found));
    return status;
}

LONG RegCreateKeyExW(
    HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    WString path;
    if (!PathOfKey(key, path))
        return ERROR_INVALID_HANDLE;
    if (LONG bad = AppendSubKey(path, subKey); bad != ERROR_SUCCESS)
        return bad;
    bool created = false;
    WString found;
    LONG status = RegistryFile::Update([&](RegistryContent& content, bool& changed) -> LONG {
        // A root is not created: `created` stays false and the caller is told
        // REG_OPENED_EXISTING_KEY. The same goes for a key that is already there, and then the
        // file needs no writing.
        if (!RegistryContent::IsRootName(path))
            content.CreateKey(path, created);
        changed = created;
        // Looked up after the creation, because CreateKey may have taken over the parents' stored
        // spelling in place of the caller's.
        found = StoredPath(content, path);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(found));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD dataSize)
{
    // With null `data` the call reports just type and size, so a caller can ask for the size
    // first; a buffer without its size cannot be used.
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    WString path;
    if (!PathOfKey(key, path))
        return ERROR_INVALID_HANDLE;
    WStringView name = valueName ? WStringView(valueName) : WStringView();
    return RegistryFile::Read([&](const RegistryContent& content) -> LONG {
        const RegistryKeyEntry* entry = content.FindKey(path);
        // A root without an entry simply has no values, while any other path without one was
        // removed after the handle was opened.
        if (!entry)
            return RegistryContent::IsRootName(path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const ce::RegistryValue* value = RegistryContent::FindValue(*entry, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // Set before the size check, so the type is known to the caller even with ERROR_MORE_DATA.
        if (type)
            *type = value->type;
        DWORD size = static_cast<DWORD>(value->data.size());
        if (data) {
            // A value of 10 bytes and a buffer of 4 copies nothing, sets `*dataSize` to 10 and
            // leaves the caller to try again.
            if (*dataSize < size) {
                *dataSize = size;
                return ERROR_MORE_DATA;
            }
            // The data pointer of an empty vector may be null, which memcpy must not be given even
            // for no bytes.
            if (size > 0)
                std::memcpy(data, value->data.data(), size);
        }
        if (dataSize)
            *dataSize = size;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!data && dataSize > 0)
        return ERROR_INVALID_PARAMETER;
    WString path;
    if (!PathOfKey(key, path))
        return ERROR_INVALID_HANDLE;
    WStringView name = valueName ? WStringView(valueName) : WStringView();
    std::vector<BYTE> bytes = data ? std::vector<BYTE>(data, data + dataSize) : std::vector<BYTE>();
    return RegistryFile::Update([&](RegistryContent& content, bool& changed) -> LONG {
        RegistryKeyEntry* entry = content.FindKey(path);
        if (!entry) {
            if (!RegistryContent::IsRootName(path))
                return ERROR_KEY_DELETED;
            // The first value set directly on a root gives it an entry; the new entry has no
            // values, so `changed` comes out true below.
            bool created = false;
            entry = &content.CreateKey(path, created);
        }
        const ce::RegistryValue* old = RegistryContent::FindValue(*entry, name);
        // An unchanged value is not written again: the file lives in flash.
        changed = !old || old->type != type || old->data != bytes;
        // `bytes` is moved away here and `old` may dangle once SetValue has run, so the comparison
        // has to come first.
        if (changed)
            RegistryContent::SetValue(*entry, name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    // A handle to some other kind of object must not be closed through this call, so the kind is
    // checked before Close.
    if (!ce::HandleTable::Instance().Get<RegistryKeyObject>(key))
        return ERROR_INVALID_HANDLE;
    return ce::HandleTable::Instance().Close(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
