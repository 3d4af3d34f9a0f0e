/*
 * Prints the stored modem signal, or stores a new one and reports it to the middleware's clients.
 * The store comes before the clients are looked up, so the new signal stays even when none is
 * registered or one fails to answer. Report returns its error as text instead of throwing, which
 * lets RunModem go on to the remaining clients and raise one Failure for them all.
 */
#include "Commands.h"
#include "WindowTargets.h"

#include "ClientList.h"
#include "ModemSignal.h"

#include "launcher/base/MessageCatalogue.h"
#include "platform/window/WindowApi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace termctl {

namespace {

// Milliseconds for each client. They are asked in turn, so three silent ones can hold the command
// for 15 seconds.
constexpr DWORD kReportTimeout = 5000;

float ParseLevel(const std::string& text, std::string_view what)
{
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // Empty text also leaves end at a null character, hence its own test. isfinite refuses "nan",
    // "inf" and values too large for a float, such as 1e99.
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw UsageError(std::string(what) + ": \"" + text + "\" is not a number");
    return value;
}

// Sends one client the status report; the error when it did not take it.
std::optional<std::string> Report(const middleware::Client& client, const middleware::ModemSignal& signal)
{
    std::array<BYTE, 8> bytes = signal.Report();
    COPYDATASTRUCT record {};
    record.dwData = launcher::COPYDATA_MODEM_STATUS;
    record.cbData = static_cast<DWORD>(bytes.size());
    // The record only points at the array, so bytes has to stay in scope during the send.
    record.lpData = bytes.data();
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(
            client.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, kReportTimeout, &result))
        return std::nullopt;
    // Read before the text is built, so that no later call can replace it.
    DWORD error = GetLastError();
    std::string what = "client " + std::to_string(client.handle) + " (window " + HandleText(client.window) + ")";
    if (error == ERROR_TIMEOUT)
        return what + " did not answer within " + std::to_string(kReportTimeout) + " ms";
    return what + " cannot be reached (error " + std::to_string(error) + ")";
}

}

int RunModem(Arguments& arguments)
{
    std::optional<std::string> rssi = arguments.Option("--rssi");
    std::optional<std::string> ecio = arguments.Option("--ecio");
    arguments.Finish();
    if (!rssi && !ecio) {
        std::optional<middleware::ModemSignal> signal = middleware::ModemSignal::Load();
        if (!signal)
            throw NotFound("the modem has reported no signal yet");
        std::printf(
            "rssi %g dBm, ecio %g dB\n", static_cast<double>(signal->rssi_dbm), static_cast<double>(signal->ecio_db));
        return kExitOk;
    }
    // Reached with at least one option given, so this catches exactly one.
    if (!rssi || !ecio)
        throw UsageError("give --rssi and --ecio together");

    middleware::ModemSignal signal { ParseLevel(*rssi, "--rssi"), ParseLevel(*ecio, "--ecio") };
    if (!middleware::ModemSignal::Store(signal))
        throw Failure("cannot store the modem's signal");
    std::vector<middleware::Client> clients = middleware::ClientList::Live();
    if (clients.empty())
        throw NotFound("no window is registered with the middleware; the signal is kept");
    RequireDisplay();
    std::string failures;
    for (const middleware::Client& client : clients) {
        if (std::optional<std::string> failure = Report(client, signal))
            failures += (failures.empty() ? "" : "; ") + *failure;
    }
    if (!failures.empty())
        throw Failure(failures);
    return kExitOk;
}

}
