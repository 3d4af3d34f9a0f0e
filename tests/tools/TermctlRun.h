#pragma once

#include <string>
#include <vector>

// Runs termctl on the current device root and collects what it printed.
struct TermctlResult {
    int exit_code { -1 };
    std::string out;
    std::string err;
};

TermctlResult RunTermctl(const std::vector<std::string>& arguments, bool with_root = true);
