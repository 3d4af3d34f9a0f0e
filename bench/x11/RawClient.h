#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

// A bare Xlib client of the benchmarks' own: client messages sent exactly
// as given, as fast as the server takes them, with nothing of the host
// layer between.
class RawClient {
public:
    RawClient();
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // `count` client messages of the kind named to `target`, each with the
    // five values; returns once the server has taken them all.
    void Send(unsigned long target, const std::string& kind, const long (&values)[5], long count);

private:
    _XDisplay* m_display { nullptr };
};
