/*
 * Checks that scoped owners of Windows handles close what they hold: when they go out of scope,
 * and when they are given another handle. The tests keep a raw copy of a handle, let the owner
 * release it, then use the copy again and expect the call to report a dead handle.
 */
#include "base/ScopedHandle.h"
#include "base/ScopedGdi.h"
#include "base/ScopedRegistryKey.h"
#include "base/ScopedSearch.h"

#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using launcher::FileHandle;
using launcher::GdiObjectHandle;
using launcher::RegistryKeyHandle;
using launcher::SearchHandle;

class ScopedHandleTest : public ::testing::Test {
protected:
    HANDLE OpenFile()
    {
        return CreateFileW(u"\\note.txt", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    testing_support::TempDevice m_device;
};

TEST_F(ScopedHandleTest, EachKindIsClosedWithItsOwnCallWhenItsOwnerGoes)
{
    HANDLE file = OpenFile();
    HANDLE search = nullptr;
    HKEY key = nullptr;
    HGDIOBJ brush = nullptr;
    {
        FileHandle owned_file(file);
        WIN32_FIND_DATAW data;
        SearchHandle owned_search(FindFirstFileW(u"\\*", &data));
        search = owned_search.get();
        RegistryKeyHandle owned_key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      owned_key.Receive(), nullptr),
            ERROR_SUCCESS);
        key = owned_key.get();
        GdiObjectHandle<HBRUSH> owned_brush(CreateSolidBrush(RGB(1, 2, 3)));
        brush = owned_brush.get();
        // Checked while the owners still live: a handle that was never valid would also fail the
        // calls below, and the test would prove nothing.
        ASSERT_TRUE(owned_file.valid() && owned_search.valid() && owned_key.valid() && owned_brush.valid());
    }
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST_F(ScopedHandleTest, AFailedOpenHoldsNothing)
{
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so valid() has to reject that
    // value as well as a default-constructed owner.
    FileHandle missing(
        CreateFileW(u"\\missing.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(missing.valid());
    FileHandle empty;
    EXPECT_FALSE(empty.valid());
}

TEST_F(ScopedHandleTest, TakingAnotherHandleClosesTheOneHeld)
{
    HANDLE first = OpenFile();
    HANDLE second = OpenFile();
    FileHandle owner(first);
    owner.Reset(second);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(owner.get(), second);

    RegistryKeyHandle key;
    ASSERT_EQ(RegCreateKeyExW(
                  HKEY_CURRENT_USER, u"ControlPanel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
        ERROR_SUCCESS);
    HKEY first_key = key.get();
    // Receive() on an owner that already holds a key must close that key first. The check below
    // needs the new key to have another handle value than the closed one.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, KEY_ALL_ACCESS, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(first_key), ERROR_INVALID_HANDLE);
}

}
