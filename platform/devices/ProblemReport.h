#pragma once

#include <mutex>
#include <string>

namespace ce {

// What a unit's device backend says in the debug output when its hardware
// refuses: one line naming the device and the problem, said again only
// when the problem changes or after the device has worked in between, so
// that a device that keeps failing does not fill the log.
class ProblemReport {
public:
    // `device` begins each line: "BKL1:", "wave output:".
    explicit ProblemReport(std::string device)
        : m_device(std::move(device))
    {
    }

    void Failed(const std::string& problem);
    void Worked();

private:
    std::string m_device;
    std::mutex m_mutex;
    std::string m_last;
};

}
