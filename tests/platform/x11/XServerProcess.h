#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// An X server started for a test (Xvfb, Xephyr), tied to the test process.
// It picks a free display number itself and writes it to a pipe once it
// accepts connections; its output goes nowhere, as a server must never hold
// the test runner's output open.
struct XServerProcess {
    pid_t pid { -1 };
    std::string display; // ":N"
};

// Starts `program` with `arguments` after its -displayfd and waits for it;
// throws when it cannot be started or does not come up.
XServerProcess StartXServer(const std::string& program, const std::vector<std::string>& arguments);
// Ends it and reaps it.
void StopXServer(XServerProcess& server);

}
