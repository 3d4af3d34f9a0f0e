#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ce {

// What another program sent that this process refuses, written to the
// debug output. The first refusal of each reason is written at once; after
// it at most one line a second per reason, telling how many were refused
// meanwhile, so that a program that floods us cannot flood the log too.
// Display thread only.
class RefusedMessages {
public:
    // `detail` tells what was refused; asked only when a line is written.
    void Refuse(const std::string& reason, const std::function<std::string()>& detail);

private:
    struct Reason {
        std::chrono::steady_clock::time_point last_line;
        std::uint64_t unreported { 0 };
    };
    std::map<std::string, Reason> m_reasons;
};

}
