#pragma once

#include "platform/core/Win32Types.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ce {

// The loudspeaker volume of a unit: one simple element of an ALSA mixer
// (device "default", "hw:0", "pulse"; element "Master", "PCM").
//
// The terminal's level n, from 0 to 10, sets the element to
// min + n x (max - min) / 10, rounded; level 0 also turns the element's
// switch off where it has one, and any other level turns it on. Read back,
// the element's volume is the nearest level, and level 0 while the switch
// is off: a change made by another mixer on the unit is what the next
// reading reports.
//
// libasound is loaded on first use, as for the click sound. Settings go
// through a mixer kept open, opened again once after an error (a sound
// server that restarted); a reading opens it afresh.
class AlsaMixer {
public:
    AlsaMixer(std::string device, std::string element);
    ~AlsaMixer();
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    bool SetLevel(int level, std::string& problem);
    std::optional<int> Level(std::string& problem);

    // The level a volume word of the wave output stands for: the nearest
    // of 0 to 10 to its left channel.
    static int LevelOfWord(DWORD word);

    // "bound and working (...)", or what stands in the way.
    bool Check(std::string& state);

    const std::string& device() const { return m_device; }
    const std::string& element() const { return m_element; }

private:
    struct Open;
    bool Ensure(std::string& problem);

    // What stood in the way of the last open, for Check.
    enum class Trouble { Missing, Permission, WrongType };

    std::string m_device;
    std::string m_element;
    std::mutex m_mutex;
    std::unique_ptr<Open> m_open;
    Trouble m_trouble { Trouble::Missing };
};

}
