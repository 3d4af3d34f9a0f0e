#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// What the host reports of a running process, read from /proc.
struct ProcessResources {
    long rss_kb { 0 };
    int descriptors { 0 };
    // Descriptors of processes (pidfds): the launcher holds one for each
    // program it started until it has seen that program end.
    int process_descriptors { 0 };
    int threads { 0 };
    // Its child processes, ended ones not yet reaped among them.
    int children { 0 };
};

// The host paths of the files the process holds open.
std::vector<std::string> OpenFiles(pid_t pid);
// Its resident memory, descriptors, threads and children; all 0 once it
// ended.
ProcessResources ResourcesOf(pid_t pid);

}
