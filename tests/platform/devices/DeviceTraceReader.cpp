/*
 * Picks lines out of the device trace by searching for a quoted JSON field, first the device and
 * then, within those lines, the request.
 */
#include "DeviceTraceReader.h"

#include "platform/devices/DeviceTrace.h"

#include <fstream>

namespace testing_support {

std::vector<std::string> TraceOf(const std::string& device)
{
    std::vector<std::string> lines;
    // The file is read afresh on each call; if it cannot be opened, the result is empty.
    std::ifstream in(ce::DeviceTrace::HostPath());
    std::string line;
    std::string tag = "\"device\":\"" + device + "\"";
    while (std::getline(in, line)) {
        if (line.find(tag) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TraceOf(const std::string& device, const std::string& request)
{
    std::vector<std::string> lines;
    std::string tag = "\"request\":\"" + request + "\"";
    for (const std::string& line : TraceOf(device)) {
        if (line.find(tag) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

}
