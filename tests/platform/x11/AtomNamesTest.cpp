// The names of atoms that other programs send, kept for later: a bounded
// cache that forgets the least used name first.

// Xlib's macros (None, Bool) must come after gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/AtomNames.h"

#include <string>

namespace {

using ce::AtomNames;

TEST(AtomNames, AFullCacheForgetsTheNameUsedLongestAgo)
{
    AtomNames names(3);
    names.Learn(1, "_W32_SEND a");
    names.Learn(2, "_W32_SEND b");
    names.Learn(3, "_W32_SEND c");
    EXPECT_EQ(names.NameOf(1), "_W32_SEND a") << "used again: now the most recent";
    names.Learn(4, "_W32_SEND d");

    EXPECT_EQ(names.size(), 3u);
    EXPECT_FALSE(names.NameOf(2)) << "forgotten both ways";
    EXPECT_FALSE(names.AtomOf("_W32_SEND b"));
    EXPECT_EQ(names.AtomOf("_W32_SEND a"), 1u);
    EXPECT_EQ(names.AtomOf("_W32_SEND c"), 3u);
    EXPECT_EQ(names.NameOf(4), "_W32_SEND d");
}

TEST(AtomNames, NamesWithoutEndCostAFixedAmount)
{
    AtomNames names;
    for (Atom atom = 1; atom <= 100000; ++atom)
        names.Learn(atom, "_W32_MESSAGE NAME_" + std::to_string(atom));
    EXPECT_EQ(names.size(), AtomNames::kCapacity);
    EXPECT_EQ(names.NameOf(100000), "_W32_MESSAGE NAME_100000");
    EXPECT_FALSE(names.NameOf(1));

    names.Learn(200000, std::string(AtomNames::kMaxNameLength + 1, 'N'));
    EXPECT_FALSE(names.NameOf(200000)) << "a name that long is asked of the server each time";
}

}
