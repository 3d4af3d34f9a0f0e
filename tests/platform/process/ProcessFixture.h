#pragma once

#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testing_support {

// A device root with programs in it, and ways to start and watch them.
class ProcessFixture : public ::testing::Test {
protected:
    // A "#!/bin/sh" program at `relative` (below the root), its host mode
    // bits not saying it may run.
    void WriteScript(const std::string& relative, const std::string& body) const;

    // ShellExecuteExW with the launcher's record; the process handle, or
    // null with `error` set.
    HANDLE Start(const std::u16string& file, const std::u16string& parameters = {}, DWORD* error = nullptr) const;

    // Waits up to 10 s for a file below the root; its content, or empty.
    std::string WaitForFile(const std::string& relative) const;

    // (id, name) of every process the toolhelp snapshot lists.
    static std::vector<std::pair<DWORD, std::string>> Snapshot();
    static bool Listed(DWORD id, const std::string& name);

    // Zombies whose parent is this test.
    static int OwnZombies();

    TempDevice m_device;
};

}
