/*
 * Prints the signal the modem last reported, or reports a new one in its place. RunModem chooses
 * by the options: none prints, both report, and ParseLevel turns each text into a float before the
 * report is made.
 */
#include "Commands.h"

#include "terminal/Modem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace termctl {

namespace {

float ParseLevel(const std::string& text, std::string_view what)
{
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // strtof leaves end at the first character it did not read, so "-71dB" fails at the "d". Empty
    // text needs its own test, as end then stands at the terminator; isfinite refuses "nan" and
    // "1e99".
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw UsageError(std::string(what) + ": \"" + text + "\" is not a number");
    return value;
}

}

int RunModem(Arguments& arguments)
{
    std::optional<std::string> rssi = arguments.Option("--rssi");
    std::optional<std::string> ecio = arguments.Option("--ecio");
    arguments.Finish();
    if (!rssi && !ecio) {
        std::optional<middleware::ModemSignal> signal = terminal::Modem::Signal();
        if (!signal)
            throw NotFound("the modem has reported no signal yet");
        std::printf(
            "rssi %g dBm, ecio %g dB\n", static_cast<double>(signal->rssi_dbm), static_cast<double>(signal->ecio_db));
        return kExitOk;
    }
    if (!rssi || !ecio)
        throw UsageError("give --rssi and --ecio together");
    terminal::Modem::Report({ ParseLevel(*rssi, "--rssi"), ParseLevel(*ecio, "--ecio") });
    return kExitOk;
}

}
