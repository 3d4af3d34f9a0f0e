/*
 * Checks the table that gives names passed to Register a message number, and NameOf, which turns a
 * number back into its name. Several table objects stand side by side in a test and meet only
 * through the device root, so a name one of them adds has to reach the others through what is
 * stored there. The fixture makes a fresh temporary device for each test, which lets numbering
 * start again at kFirst. The later tests press on the limits: refused names, the longest name, and
 * a range with no number left.
 */
#include "platform/window/RegisteredMessages.h"
#include "platform/core/DeviceRoot.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

namespace {

using ce::RegisteredMessages;

// Each table object plays one process of the device root.
class RegisteredMessagesTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Ending the device here, not with the fixture's members, makes clearing the root below
        // the last step.
        m_device.reset();
        // Later tests of this program run without a device root.
        ce::DeviceRoot::Set("");
    }

    // Optional so that a test can put a new device in its place and TearDown can end it early;
    // std::in_place builds the first one before the test body runs.
    std::optional<testing_support::TempDevice> m_device { std::in_place };
};

std::u16string NameOf(int i)
{
    std::string name = "WM_TERMINAL_NAME_" + std::to_string(i);
    // Widens char by char, which is right only because the name is plain ASCII.
    return std::u16string(name.begin(), name.end());
}

TEST_F(RegisteredMessagesTable, ANameHasOneNumberInEveryProcessAndNoneIsAPlainNumberOfTheTerminal)
{
    RegisteredMessages launcher;
    RegisteredMessages other_program;
    std::vector<UINT> numbers;
    for (int i = 0; i < 30; ++i)
        numbers.push_back(other_program.Register(NameOf(i)));
    // Asked for in reverse, so equal numbers cannot come from equal order: a separate table would
    // give name 29 the first number, not the thirtieth.
    for (int i = 29; i >= 0; --i) {
        std::u16string lower = NameOf(i);
        for (char16_t& c : lower)
            c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        EXPECT_EQ(launcher.Register(lower), numbers[static_cast<std::size_t>(i)]) << "name " << i;
    }
    for (int i = 0; i < 30; ++i) {
        UINT number = numbers[static_cast<std::size_t>(i)];
        EXPECT_GE(number, RegisteredMessages::kFirst);
        // 49162 is 0xC00A, inside the range from 0xC000 up that Win32 uses for registered
        // messages, so the table has to keep off it.
        EXPECT_NE(number, 49162u) << "the SD-card error stays a plain message";
        EXPECT_EQ(launcher.NameOf(number), NameOf(i)) << "as it was first spelled";
    }
    EXPECT_FALSE(launcher.NameOf(49162));
    // One past the last number given out has no name yet.
    EXPECT_FALSE(launcher.NameOf(numbers.back() + 1));
}

TEST_F(RegisteredMessagesTable, ANameRegisteredElsewhereLaterIsKnownByItsNumber)
{
    RegisteredMessages launcher;
    RegisteredMessages other_program;
    UINT first = launcher.Register(u"WM_POWER_MODE_CHANGE");
    UINT later = other_program.Register(u"WM_POWER_OFF");
    EXPECT_EQ(later, first + 1);
    // The launcher used its table before this name was added, so it must notice what another table
    // wrote since.
    EXPECT_EQ(launcher.NameOf(later), u"WM_POWER_OFF");
}

TEST_F(RegisteredMessagesTable, ANewDeviceRootHasATableOfItsOwn)
{
    RegisteredMessages table;
    UINT first = table.Register(u"WM_POWER_MODE_CHANGE");
    // Destroys the old device and makes a new one while the same table object lives on; the table
    // must drop what it knew, so the next name gets the first number again.
    m_device.emplace();
    EXPECT_EQ(table.Register(u"WM_POWER_OFF"), first);
    EXPECT_EQ(table.NameOf(first), u"WM_POWER_OFF");
}

TEST_F(RegisteredMessagesTable, EmptyNamesAndNamesWithLineBreaksAreRefused)
{
    RegisteredMessages table;
    for (const char16_t* name : { u"", u"WM_TWO\nLINES", u"WM_RETURN\r" }) {
        // Cleared so that the error checked below can only come from this call.
        SetLastError(0);
        EXPECT_EQ(table.Register(name), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(table.Register(u"WM_AFTER"), RegisteredMessages::kFirst) << "nothing was added";
}

// A name is an atom on the device: 255 characters at most.
TEST_F(RegisteredMessagesTable, NamesOfMoreThan255CharactersAreRefused)
{
    struct Length {
        std::size_t characters;
        bool registered;
    };
    RegisteredMessages table;
    // 255 is the last length accepted and 256 the first refused.
    for (const Length& length : { Length { 255, true }, Length { 256, false }, Length { 4096, false } }) {
        SCOPED_TRACE(length.characters);
        std::u16string name(length.characters, u'N');
        SetLastError(0);
        UINT number = table.Register(name);
        EXPECT_EQ(number != 0, length.registered);
        if (!length.registered) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }
}

// Other programs can register names without end; the range of numbers
// cannot grow: once every number is taken, a new name fails in every
// process, as on the device, and the names already there keep theirs.
TEST_F(RegisteredMessagesTable, AFullTableRefusesNewNamesAndKeepsTheOnesItHas)
{
    RegisteredMessages other_program;
    // Both ends are usable numbers, hence the one added.
    const UINT capacity = RegisteredMessages::kLast - RegisteredMessages::kFirst + 1;
    for (UINT i = 0; i < capacity; ++i)
        ASSERT_EQ(other_program.Register(NameOf(static_cast<int>(i))), RegisteredMessages::kFirst + i) << i;
    const std::string table_file = m_device->Host(".device/messages").string();
    const auto full_size = std::filesystem::file_size(table_file);

    // Made after the table was filled, so it learns that no number is left from the device root
    // alone.
    RegisteredMessages launcher;
    SetLastError(0);
    EXPECT_EQ(launcher.Register(u"WM_ONE_TOO_MANY"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(other_program.Register(u"WM_ONE_TOO_MANY"), 0u);
    EXPECT_EQ(std::filesystem::file_size(table_file), full_size) << "the table file stays as it was";
    // A known name is looked up before room matters, so the first and the last still resolve.
    EXPECT_EQ(launcher.Register(NameOf(0)), RegisteredMessages::kFirst);
    EXPECT_EQ(launcher.Register(NameOf(static_cast<int>(capacity - 1))), RegisteredMessages::kLast);
}

}
