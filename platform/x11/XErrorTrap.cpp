#include "platform/x11/XErrorTrap.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ce {

namespace {

struct RecordedError {
    ::Display* display { nullptr };
    unsigned long serial { 0 };
    int code { 0 };
};

// Only the last few errors matter: a trap looks at those of its own
// requests right after making them.
constexpr std::size_t kKeptErrors = 256;

struct ErrorLog {
    std::mutex mutex;
    std::vector<RecordedError> errors;
};

ErrorLog& Log()
{
    // Never destroyed: the display thread may still run at exit.
    static ErrorLog& log = *new ErrorLog;
    return log;
}

// Runs inside Xlib: it must not make X requests of its own.
int RecordError(::Display* display, XErrorEvent* event)
{
    XErrorTrap::Record(display, event->serial, event->error_code);
    return 0;
}

}

void XErrorTrap::InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(RecordError); });
}

void XErrorTrap::Record(::Display* display, unsigned long serial, int code)
{
    ErrorLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.errors.size() >= kKeptErrors)
        log.errors.erase(log.errors.begin(), log.errors.begin() + kKeptErrors / 2);
    log.errors.push_back(RecordedError { display, serial, code });
}

XErrorTrap::XErrorTrap(XConnection& connection)
    : m_connection(connection)
    , m_display(connection.display())
{
    XLockDisplay(m_display);
    m_first_serial = NextRequest(m_display);
}

XErrorTrap::~XErrorTrap()
{
    XUnlockDisplay(m_display);
}

bool XErrorTrap::Failed()
{
    if (m_connection.lost())
        return true;
    XSync(m_display, False);
    // The errors of requests without a reply came among the events.
    m_connection.events().CollectQueued();
    unsigned long end = NextRequest(m_display);
    ErrorLog& log = Log();
    std::lock_guard lock(log.mutex);
    for (const RecordedError& error : log.errors) {
        if (error.display == m_display && error.serial >= m_first_serial && error.serial < end) {
            m_error = error.code;
            break;
        }
    }
    std::erase_if(log.errors,
        [this, end](const RecordedError& error) { return error.display == m_display && error.serial < end; });
    return m_error != 0;
}

}
