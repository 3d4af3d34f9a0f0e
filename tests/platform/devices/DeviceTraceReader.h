#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The lines of the device trace that a device wrote, oldest first.
std::vector<std::string> TraceOf(const std::string& device);

// The lines of one device holding one request ("open", "ioctl", "read"...).
std::vector<std::string> TraceOf(const std::string& device, const std::string& request);

}
