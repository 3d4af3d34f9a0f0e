/*
 * Turns the INI text of a device profile into settings, binds them to the host backends and
 * reports the state of each. Read loads the bytes for Parse, which decodes them and feeds
 * ProfileReader line by line; its Finish then drops what is still incomplete. Apply hands the
 * result to the backends and keeps it for Active. Check probes with objects of its own, so it also
 * works on a profile that was not applied. Mistakes in the text are collected in problems and do
 * not stop the parse; Read fails only for a file that is unreadable or too large.
 */
#include "platform/devices/DeviceProfile.h"

#include "platform/core/CodePage.h"
#include "platform/devices/AlsaMixer.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/GpioDriver.h"
#include "platform/devices/HostSound.h"
#include "platform/devices/InputKeys.h"
#include "platform/devices/SysfsBacklight.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/devices/WaveOut.h"
#include "platform/files/HostVolumes.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

// The terminal's keys and signal: the profile's name and the event bit
// "PIO1:" gives for it.
struct KeyName {
    // Lower case, because Keys compares it with a key that has already been lowered.
    const char* name;
    DWORD bit;
};
// A new key needs its row here and its name in the "known:" list of the problem text in Keys.
constexpr KeyName kKeyNames[] = {
    { "callservice", PIO_EVENT_CALLSERVICE },
    { "launcher", PIO_EVENT_LAUNCHER },
    { "volume_up", PIO_EVENT_VOLUME_UP },
    { "volume_down", PIO_EVENT_VOLUME_DOWN },
    { "rearcam", PIO_EVENT_REARCAM },
};

// A profile bigger than this is no profile.
constexpr std::size_t kLargestProfile = 1 << 20;

// Blanks inside the text stay: " a b\r" has begin 1 and end 3, which gives the 3 characters "a b".
// The '\r' counts as a blank because the file is read in binary mode and split at '\n' alone, so
// CRLF lines still carry it.
std::string Trimmed(std::string_view text)
{
    const char* blanks = " \t\r\n";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

// Only A to Z change, whatever the locale; the bytes of a multi-byte UTF-8 character pass through
// untouched.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Empty words are dropped, so "a, ,b," gives "a" and "b". There is no quoting: a comma always
// separates.
std::vector<std::string> CommaSeparated(std::string_view text)
{
    std::vector<std::string> words;
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string word = Trimmed(text.substr(0, comma));
        if (!word.empty())
            words.push_back(word);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return words;
}

// Reads one profile line by line and keeps what it understands.
class ProfileReader {
public:
    explicit ProfileReader(DeviceProfile& profile)
        : m_profile(profile)
    {
    }

    // Blank lines and comments are recognised only after trimming, so they may be indented. A ';'
    // or '#' further along the line belongs to the value.
    void Line(int number, const std::string& text)
    {
        m_line = number;
        std::string line = Trimmed(text);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            return;
        if (line[0] == '[') {
            Section(line);
            return;
        }
        // The first '=' splits the line and later ones stay in the value: "mixer = hw:CARD=0"
        // gives the key "mixer" and the value "hw:CARD=0".
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            Problem("\"" + line + "\" is neither a [section] nor a key = value");
            return;
        }
        // Both spellings are needed: volume names keep their case, while the keys of the other
        // sections are compared in lower case.
        std::string raw_key = Trimmed(line.substr(0, equals));
        std::string key = Lower(raw_key);
        std::string value = Trimmed(line.substr(equals + 1));
        if (m_section.empty()) {
            Problem("\"" + key + "\" comes before any section");
        } else if (m_section == "volumes") {
            Volume(raw_key, value);
        } else if (m_section == "backlight") {
            Backlight(key, value);
        } else if (m_section == "audio") {
            Audio(key, value);
        } else if (m_section == "keys") {
            Keys(key, value);
        }
        // The keys of an unknown section were reported with it.
    }

    // Checks what no single line can show, since settings may come in any order and a section may
    // be opened more than once. It has to run after the last line; Apply relies on its results,
    // such as a mixer that has an element with it.
    void Finish()
    {
        DeviceProfile& p = m_profile;
        if (p.backlight && p.backlight->folder.empty()) {
            Problem(m_backlight_line, "[backlight] names no sysfs folder: the backlight stays simulated");
            p.backlight.reset();
        }
        // True when exactly one of the two is given. Both are then cleared, but a playback device
        // in the same section survives.
        if (p.audio && (p.audio->mixer.empty() != p.audio->element.empty())) {
            Problem(m_audio_line, "[audio] needs both mixer and element: the volume stays simulated");
            p.audio->mixer.clear();
            p.audio->element.clear();
        }
        // Comes after the pair check, because clearing a half-given mixer may leave the section
        // with nothing in it.
        if (p.audio && p.audio->mixer.empty() && p.audio->playback.empty())
            p.audio.reset();
        // Only this direction is a problem: devices without any key bound to them are kept.
        if (!p.keys.empty() && p.key_devices.empty()) {
            Problem(m_keys_line, "[keys] names no device: the keys stay simulated");
            p.keys.clear();
        }
    }

private:
    // For a problem on the line being read. Finish uses the other overload with the line of the
    // section header, as its problems concern a whole section.
    void Problem(const std::string& text) { Problem(m_line, text); }
    void Problem(int line, const std::string& text)
    {
        m_profile.problems.push_back(m_profile.path + ":" + std::to_string(line) + ": " + text);
    }

    // Opening a section again adds to the settings already read, because the optional is filled
    // only the first time.
    void Section(const std::string& line)
    {
        std::size_t close = line.find(']');
        // For "[ Audio ]" close is 8, so 7 characters from index 1 are taken, and " Audio "
        // becomes "audio". Without a ']' the rest of the line is taken, and the next test refuses
        // it.
        std::string name = Lower(Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
        m_section.clear();
        if (close == std::string::npos || !Trimmed(line.substr(close + 1)).empty()) {
            Problem("\"" + line + "\" is not a section header");
            // "?" matches no branch in Line, so the keys that follow are skipped silently. An
            // empty section name would report each of them as coming before any section.
            m_section = "?";
            return;
        }
        if (name != "volumes" && name != "backlight" && name != "audio" && name != "keys") {
            Problem("unknown section [" + name + "] (known: volumes, backlight, audio, keys); its keys are left out");
            m_section = "?";
            return;
        }
        m_section = name;
        // Backlight and Audio dereference these optionals without a test. That holds because
        // m_section takes such a name only here, where the optional is filled as well.
        if (name == "backlight" && !m_profile.backlight) {
            m_profile.backlight.emplace();
            m_backlight_line = m_line;
        } else if (name == "audio" && !m_profile.audio) {
            m_profile.audio.emplace();
            m_audio_line = m_line;
        } else if (name == "keys" && !m_keys_line) {
            m_keys_line = m_line;
        }
    }

    // Looks at the text alone, not at the file system; whether the folder exists is a matter for
    // Check. It reports the problem itself, so callers just leave the setting out.
    bool AbsolutePath(const std::string& key, const std::string& value)
    {
        if (!value.empty() && value[0] == '/')
            return true;
        Problem(key + " = \"" + value + "\" is not an absolute host path");
        return false;
    }

    // Volume names keep the case the profile gives them.
    void Volume(const std::string& name, const std::string& value)
    {
        // These are the characters Windows does not allow in a file name. The name is empty for a
        // line such as "= /mnt/card".
        if (name.empty() || name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
            Problem("\"" + name + "\" is not the name of a volume");
            return;
        }
        if (!AbsolutePath(name, value))
            return;
        WString wide = WideFromUtf8(name);
        // Names are compared without case, so "SDMMC" and "sdmmc" are one volume. The entry keeps
        // its place and its first spelling and takes the later folder.
        for (DeviceProfile::Volume& volume : m_profile.volumes) {
            if (EqualsIgnoreCase(volume.name, wide)) {
                Problem("volume " + name + " is named twice; the later folder holds");
                volume.host_path = value;
                return;
            }
        }
        m_profile.volumes.push_back({ wide, value });
    }

    void Backlight(const std::string& key, const std::string& value)
    {
        if (key == "sysfs") {
            if (AbsolutePath(key, value))
                m_profile.backlight->folder = value;
        } else if (key == "top_level") {
            int level = 0;
            // from_chars takes no leading blank or '+', and the test on end refuses trailing text:
            // "12x" stops at the 'x'. An empty value and a number too large for an int come back
            // as errors. On any refusal the level set before, or the default, stays.
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
            if (error != std::errc() || end != value.data() + value.size() || level < 0 || level > 126)
                Problem("top_level = \"" + value + "\" is not a level from 0 to 126");
            else
                m_profile.backlight->top_level = level;
        } else {
            Problem("unknown key \"" + key + "\" in [backlight] (known: sysfs, top_level)");
        }
    }

    // The names are taken as they are, without asking ALSA. An empty value is reported and does
    // not erase one given earlier.
    void Audio(const std::string& key, const std::string& value)
    {
        DeviceProfile::Audio& audio = *m_profile.audio;
        if (value.empty()) {
            Problem(key + " has no value");
        } else if (key == "mixer") {
            audio.mixer = value;
        } else if (key == "element") {
            audio.element = value;
        } else if (key == "playback") {
            audio.playback = value;
        } else {
            Problem("unknown key \"" + key + "\" in [audio] (known: mixer, element, playback)");
        }
    }

    void Keys(const std::string& key, const std::string& value)
    {
        // Devices add up over several lines, unlike the key names below, where a later line
        // replaces an earlier one.
        if (key == "device") {
            for (std::string& device : CommaSeparated(value)) {
                // "name:" alone is 5 characters, so a longer word has a name behind the prefix.
                // Other words must be absolute paths, and AbsolutePath has already reported those
                // that are not; only the bare prefix still needs a problem here.
                if (device.starts_with("name:") ? device.size() > 5 : AbsolutePath(key, device))
                    m_profile.key_devices.push_back(std::move(device));
                else if (device.starts_with("name:"))
                    Problem("\"name:\" needs the name of an input device");
            }
            return;
        }
        const KeyName* known = nullptr;
        for (const KeyName& name : kKeyNames) {
            if (key == name.name)
                known = &name;
        }
        if (!known) {
            Problem("unknown key \"" + key
                + "\" in [keys] (known: device, callservice, launcher, volume_up, volume_down, rearcam)");
            return;
        }
        // The input code by its kernel name, as libevdev knows the names.
        int type = libevdev_event_type_from_code_name(value.c_str());
        int code = libevdev_event_code_from_code_name(value.c_str());
        // libevdev gives -1 for a name it does not know. A known name of another type, such as the
        // axis REL_X, is refused as well.
        if (type < 0 || code < 0 || (type != EV_KEY && type != EV_SW)) {
            Problem(key + " = \"" + value + "\" is not the name of a key or a switch (KEY_..., BTN_..., SW_...)");
            return;
        }
        // Each event bit keeps one input code: a second "volume_up" line replaces the first
        // without a problem. Two different bits may still share a code.
        std::erase_if(m_profile.keys, [&](const DeviceProfile::Key& bound) { return bound.bit == known->bit; });
        m_profile.keys.push_back(
            { known->name, value, known->bit, static_cast<unsigned>(type), static_cast<unsigned>(code) });
    }

    DeviceProfile& m_profile;
    // Empty until the first header; "?" while the keys of a refused header are skipped.
    std::string m_section;
    int m_line { 0 };
    int m_backlight_line { 0 };
    int m_audio_line { 0 };
    // The keys have no optional of their own, so 0 also means that no [keys] header has been seen.
    int m_keys_line { 0 };
};

// A volume's host folder: there, a folder, readable and writable, and for
// the card a mounted file system.
bool CheckVolume(const DeviceProfile::Volume& volume, std::string& state)
{
    // The tests run from the most basic to the most specific, and the first that fails names the
    // state. stat follows symbolic links, so a link to a folder passes.
    struct stat info {};
    if (::stat(volume.host_path.c_str(), &info) != 0) {
        state = "missing (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        state = "wrong type (not a folder)";
        return false;
    }
    // A folder needs X_OK as well, or the files in it cannot be reached even when it can be
    // listed.
    if (::access(volume.host_path.c_str(), R_OK | W_OK | X_OK) != 0) {
        state = "no permission (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    // A missing card still counts as working: the binding is right, and the slot is merely empty.
    if (!HostVolumes::Present({ volume.name, volume.host_path })) {
        state = "bound and working, no card (the folder is not a mount point)";
        return true;
    }
    state = "bound and working";
    return true;
}

// Allocated once and never destroyed, so the profile outlives the static objects torn down at
// exit. There is no lock, and a second Apply would free the profile that earlier callers of Active
// still point to.
std::unique_ptr<DeviceProfile>& ActiveProfile()
{
    static std::unique_ptr<DeviceProfile>& active = *new std::unique_ptr<DeviceProfile>;
    return active;
}

}

std::optional<DeviceProfile> DeviceProfile::Read(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the device profile \"" + path + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    // The last block is usually short, which makes read fail although gcount has bytes. A
    // 5000-byte file gives 4096, then a failed read with 904 bytes, then one with 0, which ends
    // the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so an endless source such as a device file stops just past the
        // limit. A file of exactly 1048576 bytes is accepted.
        if (bytes.size() > kLargestProfile) {
            error = "the device profile \"" + path + "\" is larger than a profile can be (1 MB)";
            return std::nullopt;
        }
    }
    // The loop ends the same way at the end of the file and on a read error; bad() tells them
    // apart, so a truncated profile is not parsed.
    if (in.bad()) {
        error = "cannot read the device profile \"" + path + "\"";
        return std::nullopt;
    }
    return Parse(path, bytes);
}

DeviceProfile DeviceProfile::Parse(const std::string& path, std::string_view bytes)
{
    DeviceProfile profile;
    profile.path = path;
    // The device's code page, as every other file of the terminal.
    std::string text = Utf8FromWide(WideFromAnsi(bytes));
    ProfileReader reader(profile);
    int number = 0;
    std::size_t begin = 0;
    // With "<=" text that ends in '\n' gives one more, empty line, which the reader ignores. Empty
    // text takes the same path, and substr accepts a start equal to the size.
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        ++number;
        reader.Line(number, line);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    reader.Finish();
    return profile;
}

const DeviceProfile* DeviceProfile::Active()
{
    return ActiveProfile().get();
}

// Expects a profile that has been through Parse, so that a backlight has a folder and a mixer has
// an element. What the profile leaves out is not bound, except that the volume list is handed over
// even when empty.
void DeviceProfile::Apply(DeviceProfile profile)
{
    std::vector<HostVolumes::Volume> volumes;
    for (const Volume& volume : profile.volumes)
        volumes.push_back({ volume.name, volume.host_path });
    HostVolumes::Bind(std::move(volumes));
    if (profile.backlight)
        BacklightDriver::Bind(SysfsBacklight(profile.backlight->folder, profile.backlight->top_level));
    if (profile.audio && !profile.audio->mixer.empty())
        WaveOutDevice::Bind(std::make_shared<AlsaMixer>(profile.audio->mixer, profile.audio->element));
    if (profile.audio && !profile.audio->playback.empty())
        HostSound::SetDevice(profile.audio->playback);
    if (!profile.key_devices.empty()) {
        std::vector<InputKeys::Binding> bindings;
        for (const Key& key : profile.keys)
            bindings.push_back({ key.type, key.code, key.bit });
        GpioDriver::BindInput(profile.key_devices, std::move(bindings));
    }
    // The move comes last because the calls above still read from the profile.
    ActiveProfile() = std::make_unique<DeviceProfile>(std::move(profile));
}

std::vector<std::string> DeviceProfile::Check(bool& all_working) const
{
    std::vector<std::string> lines = problems;
    // Overwrites whatever the caller passed in. One setting left out of the profile is enough to
    // make it false, even when each binding works.
    all_working = problems.empty();
    // The flag and the text are passed separately, because some states that count as working say
    // more than "bound and working".
    auto line = [&](const std::string& what, bool working, const std::string& state) {
        lines.push_back(what + ": " + state);
        all_working = all_working && working;
    };
    for (const Volume& volume : volumes) {
        std::string name = Utf8FromWide(volume.name);
        std::string state;
        bool working = CheckVolume(volume, state);
        line("volume " + name + " = " + volume.host_path, working, state);
    }
    if (backlight) {
        std::string state;
        bool working = SysfsBacklight(backlight->folder, backlight->top_level).Check(state);
        line("backlight = " + backlight->folder, working, state);
    }
    if (audio && !audio->mixer.empty()) {
        std::string state;
        bool working = AlsaMixer(audio->mixer, audio->element).Check(state);
        line("audio mixer = " + audio->mixer + ", element " + audio->element, working, state);
    }
    // Listed without a probe: the playback device is not opened here, so a wrong name does not
    // show in this report.
    if (audio && !audio->playback.empty())
        line("audio playback = " + audio->playback, true, "bound (the click sound plays there)");
    std::vector<InputKeys::Binding> bindings;
    for (const Key& key : keys)
        bindings.push_back({ key.type, key.code, key.bit });
    // Each device is checked against the full list of bindings, which is why the list is built
    // first.
    for (const std::string& device : key_devices) {
        std::string state;
        bool working = InputKeys::Check(device, bindings, state);
        line("keys device = " + device, working, state);
    }
    for (const Key& key : keys)
        line("key " + key.name + " = " + key.code_name, true, "bound");
    // Reached with no lines only when there are neither problems nor bindings, so all_working is
    // true here.
    if (lines.empty())
        lines.push_back(path + ": names no device; the whole terminal stays simulated");
    return lines;
}

}
