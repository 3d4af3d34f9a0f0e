/*
 * Turns a device brightness value into writes to a kernel backlight folder, and reports whether
 * such a folder can be used. Set reads max_brightness anew on each call, scales the value with
 * BrightnessFor and writes the result; Check looks at the same files without writing to them. An
 * object holds just the folder and the top level, so nothing is remembered between calls, and
 * failures come back as text.
 */
#include "platform/devices/SysfsBacklight.h"

#include "platform/core/UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

// The kernel's blanking levels for bl_power.
constexpr const char* kPowerOn = "0";
constexpr const char* kPowerDown = "4";

// Gives the decimal number at the start of a small file, or nothing and an errno value in `error`.
// An empty file gives EIO; text that does not start with a number, a negative number or one too
// large for a long gives EINVAL. Parsing stops at the first character that is no digit, so a
// newline after the number does no harm.
std::optional<long> ReadNumber(const std::string& path, int& error)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error = errno;
        return std::nullopt;
    }
    char text[32] {};
    ssize_t got = ::read(fd.get(), text, sizeof text - 1);
    if (got <= 0) {
        error = got < 0 ? errno : EIO;
        return std::nullopt;
    }
    long number = 0;
    auto [end, result] = std::from_chars(text, text + got, number);
    if (result != std::errc() || number < 0) {
        error = EINVAL;
        return std::nullopt;
    }
    return number;
}

bool WriteText(const std::string& path, const std::string& text, std::string& problem)
{
    // Without O_CREAT a missing file is an error and is not created, so a wrong folder name is
    // reported.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd || ::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        problem = "cannot write \"" + text + "\" to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}

SysfsBacklight::SysfsBacklight(std::string folder, int top_level)
    : m_folder(std::move(folder))
    , m_top_level(top_level)
{
}

long SysfsBacklight::BrightnessFor(DWORD value, int top_level, long max_brightness)
{
    int byte = static_cast<int>(value & 0xFF);
    if (byte < 2)
        return -1;
    // Byte 2 is level 0 and byte 20 is level 9. An odd byte counts as the even one below it, so 21
    // is level 9 too.
    int level = byte / 2 - 1;
    if (level >= top_level)
        return max_brightness;
    long steps = top_level + 1;
    // Adding half the divisor rounds to the nearest step: with a maximum of 255 and top level 9,
    // level 4 gives (255 x 5 + 5) / 10 = 128.
    return (max_brightness * (level + 1) + steps / 2) / steps;
}

bool SysfsBacklight::Set(DWORD value, std::string& problem) const
{
    int error = 0;
    std::optional<long> max = ReadNumber(m_folder + "/max_brightness", error);
    if (!max) {
        problem = "cannot read " + m_folder + "/max_brightness: " + std::strerror(error);
        return false;
    }
    long brightness = BrightnessFor(value, m_top_level, *max);
    std::string power = m_folder + "/bl_power";
    bool has_power = Exists(power);
    if (brightness < 0) {
        if (has_power)
            return WriteText(power, kPowerDown, problem);
        return WriteText(m_folder + "/brightness", "0", problem);
    }
    // Brightness goes before power, so a panel that was off comes up at the new level. If this
    // write fails, bl_power stays as it was.
    if (!WriteText(m_folder + "/brightness", std::to_string(brightness), problem))
        return false;
    return !has_power || WriteText(power, kPowerOn, problem);
}

bool SysfsBacklight::Check(std::string& state) const
{
    struct stat info {};
    if (::stat(m_folder.c_str(), &info) != 0) {
        state = "missing (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        state = "wrong type (not a folder)";
        return false;
    }
    int error = 0;
    std::optional<long> max = ReadNumber(m_folder + "/max_brightness", error);
    if (!max) {
        state = error == ENOENT ? "wrong type (no max_brightness: not a backlight folder)"
                                : "missing (cannot read max_brightness: " + std::string(std::strerror(error)) + ")";
        return false;
    }
    std::string brightness = m_folder + "/brightness";
    if (::access(brightness.c_str(), W_OK) != 0) {
        state = errno == ENOENT ? "wrong type (no brightness file)"
                                : "no permission (cannot write brightness: " + std::string(std::strerror(errno)) + ")";
        return false;
    }
    state = "bound and working (max_brightness " + std::to_string(*max) + ", top level " + std::to_string(m_top_level)
        + (Exists(m_folder + "/bl_power") ? ", bl_power" : "") + ")";
    return true;
}

}
