/*
 * Turns the launcher's arguments into a CommandLine and checks the folder meant as device root.
 * Parse walks the words once, fills a root or profile that is still empty from the environment
 * values, and only then tests what the chosen mode needs. The first problem ends it with a text in
 * `error`. CheckRoot is a separate step because it asks the file system, which Parse does not
 * touch.
 */
#include "shell/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher::shell {

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& arguments, const char* environmentRoot,
    std::string& error, const char* environmentProfile)
{
    CommandLine line;
    // An option with a value takes the next word through ++i, whatever that word looks like:
    // "--root --headless" makes "--headless" the root.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        bool has_value = i + 1 < arguments.size();
        if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--log-stderr") {
            line.log_stderr = true;
        } else if (word == "--headless") {
            line.headless = true;
        } else if (word == "--devices") {
            line.devices = true;
        } else if (word == "--profile") {
            if (!has_value || arguments[i + 1].empty()) {
                error = "--profile needs a file";
                return std::nullopt;
            }
            line.profile = arguments[++i];
        } else if (word == "--root") {
            if (!has_value || arguments[i + 1].empty()) {
                error = "--root needs a folder";
                return std::nullopt;
            }
            line.root = arguments[++i];
        } else if (word == "--time-scale") {
            if (!has_value) {
                error = "--time-scale needs a number";
                return std::nullopt;
            }
            const std::string& text = arguments[++i];
            char* end = nullptr;
            double scale = std::strtod(text.c_str(), &end);
            // strtod must use up the whole text, so "2x" is refused at the x. !(scale > 0) also
            // refuses a NaN, which scale <= 0 would let through, and the upper bound refuses
            // infinity.
            if (text.empty() || *end != '\0' || !(scale > 0) || scale > 1e6) {
                error = "--time-scale needs a number above 0, not \"" + text + "\"";
                return std::nullopt;
            }
            line.time_scale = scale;
        } else {
            error = "unknown option \"" + word + "\"";
            return std::nullopt;
        }
    }
    // Runs after the loop so that an option wins over the environment wherever it stands.
    if (line.root.empty() && environmentRoot)
        line.root = environmentRoot;
    if (line.profile.empty() && environmentProfile)
        line.profile = environmentProfile;
    if (line.devices && line.profile.empty()) {
        error = "--devices needs a device profile: give --profile FILE or set CE_PROFILE";
        return std::nullopt;
    }
    if (line.root.empty() && !line.help && !line.devices) {
        error = "no device root: give --root DIR or set CE_ROOT";
        return std::nullopt;
    }
    return line;
}

std::string CommandLine::CheckRoot(const std::string& root)
{
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0)
        return "the device root \"" + root + "\" cannot be used: " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return "the device root \"" + root + "\" is not a folder";
    // On a folder the execute right is what allows reaching the entries inside it.
    if (::access(root.c_str(), R_OK | W_OK | X_OK) != 0)
        return "the device root \"" + root + "\" cannot be read and written: " + std::strerror(errno);
    return {};
}

}
