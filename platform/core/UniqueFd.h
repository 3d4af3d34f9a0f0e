#pragma once

#include <cerrno>
#include <unistd.h>

namespace ce {

// An owned host file descriptor, closed when it goes out of scope. Closing
// that way keeps errno, so that a caller reading the error of a failed call
// after its descriptor is gone still reads that call's error.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(other.Release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    // Gives the descriptor up without closing it.
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    // Closes the descriptor held (if any) and holds `fd` instead.
    void Reset(int fd = -1)
    {
        int old = m_fd;
        m_fd = fd;
        if (old >= 0) {
            int saved = errno;
            ::close(old);
            errno = saved;
        }
    }

    // Closes now; false when the close reported an error (a failed write).
    bool Close()
    {
        int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd { -1 };
};

}
