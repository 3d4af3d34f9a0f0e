#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

// The reference for a send between two programs: a bare Xlib client
// message from this process to an echo process and the echo's client
// message back, nothing else. Each round trip waits for its own answer,
// as a send does.
class RawExchange {
public:
    // Starts the echo (this program again, with `echo_argument`) on the
    // current display and waits until its window is there.
    RawExchange(const std::string& self, const std::string& echo_argument, const std::string& scratch_file);
    ~RawExchange();
    RawExchange(const RawExchange&) = delete;
    RawExchange& operator=(const RawExchange&) = delete;

    // The round trips, in microseconds; empty when the echo stopped
    // answering.
    std::vector<double> Measure(long count);

    // The echo's side: answers every ping until it is killed.
    static int RunEcho();

private:
    struct Echo;
    std::unique_ptr<Echo> m_echo;
    _XDisplay* m_display { nullptr };
    unsigned long m_own { 0 };
    unsigned long m_target { 0 };
    unsigned long m_ping { 0 };
    unsigned long m_pong { 0 };
};
