#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// Starts a program that dies with the test: if the test process ends
// without cleaning up (a crash, an abort), the kernel kills the child, so
// no server or peer is left holding the test runner's output open.
struct SpawnOptions {
    // Standard output and error go here (a host file or /dev/null) when
    // given; otherwise they are the test's own.
    std::string output;
    // A descriptor the child keeps (every other one above 2 is closed).
    int keep_fd { -1 };
    // Look the program up in PATH.
    bool search_path { false };
};

// The child's pid; -1 when it could not be started.
pid_t SpawnTied(const std::vector<std::string>& argv, const SpawnOptions& options);

}
