/*
 * Checks how memory is divided, in pages, between the store and the programs, and how that
 * division is changed. The division lives in a file of the temporary device, which the tests write
 * either directly or through MemoryDivision::Write before calling the system functions. A
 * successful change moves pages from one side to the other, so their sum stays the same.
 */
#include "platform/process/MemoryDivision.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

class MemoryDivisionTest : public ::testing::Test {
protected:
    testing_support::TempDevice m_device;
};

TEST_F(MemoryDivisionTest, ANewTerminalHasTheFactoryDivisionAndOutsideChangesAreSeen)
{
    DWORD store = 0;
    DWORD ram = 0;
    DWORD page = 0;
    ASSERT_TRUE(GetSystemMemoryDivision(&store, &ram, &page));
    EXPECT_EQ(store, 2560u);
    EXPECT_EQ(ram, 28160u);
    EXPECT_EQ(page, 4096u);

    // As termctl memory writes it.
    m_device.WriteFile(".device/memory", "store 3750\nram 26970\npage 4096\n");
    ASSERT_TRUE(GetSystemMemoryDivision(&store, &ram, &page));
    EXPECT_EQ(store, 3750u);
    EXPECT_EQ(ram, 26970u);
    EXPECT_FALSE(GetSystemMemoryDivision(&store, nullptr, &page));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MemoryDivisionTest, PagesMoveToTheStoreWhileProgramsKeepSomeElseTheChangeFails)
{
    struct Case {
        DWORD store;
        DWORD ram;
        DWORD asked;
        DWORD result;
        DWORD store_after;
        DWORD ram_after;
    };
    // The sum is 30720 in the rows that succeed: going from 3749 to 6309 takes 2560 pages from the
    // programs, 26971 - 2560 = 24411. One page left for them is enough, none is refused, and so is
    // a store of 0.
    const Case cases[] = {
        // 14996 KB of store get 10 MB more.
        { 3749, 26971, 6309, SYSMEM_CHANGED, 6309, 24411 },
        { 6309, 24411, 3749, SYSMEM_CHANGED, 3749, 26971 },
        { 3749, 26971, 30719, SYSMEM_CHANGED, 30719, 1 },
        // Too little memory left for programs: nothing changes.
        { 3749, 2000, 6309, SYSMEM_FAILED, 3749, 2000 },
        { 3749, 26971, 30720, SYSMEM_FAILED, 3749, 26971 },
        { 3749, 26971, 0, SYSMEM_FAILED, 3749, 26971 },
    };
    for (const Case& c : cases) {
        // Sets the starting division anew, so that no row depends on what the row before it left.
        ASSERT_TRUE(ce::MemoryDivision::Write({ c.store, c.ram, 4096 }));
        SetLastError(0);
        EXPECT_EQ(SetSystemMemoryDivision(c.asked), c.result) << c.asked;
        if (c.result == SYSMEM_FAILED) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
        DWORD store = 0;
        DWORD ram = 0;
        DWORD page = 0;
        ASSERT_TRUE(GetSystemMemoryDivision(&store, &ram, &page));
        EXPECT_EQ(store, c.store_after) << c.asked;
        EXPECT_EQ(ram, c.ram_after) << c.asked;
        EXPECT_EQ(page, 4096u);
    }
}

}
