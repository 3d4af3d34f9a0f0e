/*
 * Stores a signal and then delivers it as a WM_COPYDATA status report to the middleware's live
 * clients, one after another. The store comes first, so a failed store sends nothing, and a report
 * without clients still leaves a signal for Signal() to load. A client that fails does not stop
 * the round: the errors are gathered and thrown as one Failure at the end.
 */
#include "Modem.h"

#include "Failures.h"
#include "TerminalDisplay.h"

#include "ClientList.h"

#include "launcher/base/MessageCatalogue.h"
#include "platform/window/WindowApi.h"

#include <array>
#include <string>

namespace terminal {

namespace {

// In milliseconds and for each client, not for the round: three clients that hang hold Report() up
// for about 15 seconds.
constexpr DWORD kReportTimeout = 5000;

// Sends one client the status report; the error when it did not take it.
std::optional<std::string> ReportTo(const middleware::Client& client, const middleware::ModemSignal& signal)
{
    std::array<BYTE, 8> bytes = signal.Report();
    COPYDATASTRUCT record {};
    record.dwData = launcher::COPYDATA_MODEM_STATUS;
    record.cbData = static_cast<DWORD>(bytes.size());
    record.lpData = bytes.data();
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(
            client.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, kReportTimeout, &result))
        return std::nullopt;
    // Read before the text is put together, since later calls could overwrite the thread's last
    // error.
    DWORD error = GetLastError();
    std::string what
        = "client " + std::to_string(client.handle) + " (window " + TerminalDisplay::HandleText(client.window) + ")";
    if (error == ERROR_TIMEOUT)
        return what + " did not answer within " + std::to_string(kReportTimeout) + " ms";
    return what + " cannot be reached (error " + std::to_string(error) + ")";
}

}

std::optional<middleware::ModemSignal> Modem::Signal()
{
    return middleware::ModemSignal::Load();
}

void Modem::Report(const middleware::ModemSignal& signal)
{
    if (!middleware::ModemSignal::Store(signal))
        throw Failure("cannot store the modem's signal");
    std::vector<middleware::Client> clients = middleware::ClientList::Live();
    if (clients.empty())
        throw NotFound("no window is registered with the middleware; the signal is kept");
    // Needed for the sends below; when this throws, the signal has been stored already.
    TerminalDisplay::Require();
    std::string failures;
    for (const middleware::Client& client : clients) {
        if (std::optional<std::string> failure = ReportTo(client, signal))
            failures += (failures.empty() ? "" : "; ") + *failure;
    }
    if (!failures.empty())
        throw Failure(failures);
}

}
