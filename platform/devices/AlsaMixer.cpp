/*
 * Sets and reads one ALSA mixer element on the scale of 0 to 10, calling libasound through
 * pointers bound at run time. SetLevel and Level lock the mutex, let Ensure open the mixer and
 * find the element if none is open, and then convert between level and raw volume. An error drops
 * the open mixer, and the loop tries once more with a new one. Check runs Level and turns its
 * outcome into a line of text, using the kind of trouble that Ensure recorded.
 */
#include "platform/devices/AlsaMixer.h"

#include "platform/core/HostLibrary.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace ce {

namespace {

constexpr int kTopLevel = 10;

// The calls of libasound's mixer interface, loaded once for the life of
// the process.
struct MixerLibrary {
    decltype(&snd_mixer_open) open { nullptr };
    decltype(&snd_mixer_close) close { nullptr };
    decltype(&snd_mixer_attach) attach { nullptr };
    decltype(&snd_mixer_selem_register) selem_register { nullptr };
    decltype(&snd_mixer_load) load { nullptr };
    decltype(&snd_mixer_selem_id_sizeof) id_sizeof { nullptr };
    decltype(&snd_mixer_selem_id_set_name) id_set_name { nullptr };
    decltype(&snd_mixer_selem_id_set_index) id_set_index { nullptr };
    decltype(&snd_mixer_find_selem) find_selem { nullptr };
    decltype(&snd_mixer_selem_has_playback_volume) has_volume { nullptr };
    decltype(&snd_mixer_selem_has_playback_switch) has_switch { nullptr };
    decltype(&snd_mixer_selem_get_playback_volume_range) volume_range { nullptr };
    decltype(&snd_mixer_selem_get_playback_volume) get_volume { nullptr };
    decltype(&snd_mixer_selem_set_playback_volume_all) set_volume { nullptr };
    decltype(&snd_mixer_selem_get_playback_switch) get_switch { nullptr };
    decltype(&snd_mixer_selem_set_playback_switch_all) set_switch { nullptr };
    decltype(&snd_strerror) error_text { nullptr };

    // One pointer can speak for the whole table because Library returns it either complete or
    // empty.
    bool loaded() const { return open != nullptr; }
};

const MixerLibrary& Library()
{
    // Runs once, even with several threads calling. A failed load is remembered too, so a library
    // installed later is not noticed until the process restarts.
    static const MixerLibrary mixer = [] {
        MixerLibrary bound;
        HostLibrary library("libasound.so.2");
        // The chain stops at the first symbol that cannot be bound, and the partly filled table is
        // then discarded.
        bool complete = library.Bind("snd_mixer_open", bound.open) && library.Bind("snd_mixer_close", bound.close)
            && library.Bind("snd_mixer_attach", bound.attach)
            && library.Bind("snd_mixer_selem_register", bound.selem_register)
            && library.Bind("snd_mixer_load", bound.load) && library.Bind("snd_mixer_selem_id_sizeof", bound.id_sizeof)
            && library.Bind("snd_mixer_selem_id_set_name", bound.id_set_name)
            && library.Bind("snd_mixer_selem_id_set_index", bound.id_set_index)
            && library.Bind("snd_mixer_find_selem", bound.find_selem)
            && library.Bind("snd_mixer_selem_has_playback_volume", bound.has_volume)
            && library.Bind("snd_mixer_selem_has_playback_switch", bound.has_switch)
            && library.Bind("snd_mixer_selem_get_playback_volume_range", bound.volume_range)
            && library.Bind("snd_mixer_selem_get_playback_volume", bound.get_volume)
            && library.Bind("snd_mixer_selem_set_playback_volume_all", bound.set_volume)
            && library.Bind("snd_mixer_selem_get_playback_switch", bound.get_switch)
            && library.Bind("snd_mixer_selem_set_playback_switch_all", bound.set_switch)
            && library.Bind("snd_strerror", bound.error_text);
        return complete ? bound : MixerLibrary {};
    }();
    return mixer;
}

}

// One open mixer with the element found in it.
struct AlsaMixer::Open {
    snd_mixer_t* mixer { nullptr };
    // Owned by the mixer and gone once that is closed, so the two are kept and dropped together.
    snd_mixer_elem_t* element { nullptr };
    // Raw volume range of the element. Once Ensure succeeds, max is greater than min, and Level
    // divides by the difference.
    long min { 0 };
    long max { 0 };
    bool has_switch { false };

    // Also cleans up an attempt that Ensure gave up halfway; the mixer is null if it was never
    // opened.
    ~Open()
    {
        if (mixer)
            Library().close(mixer);
    }
};

AlsaMixer::AlsaMixer(std::string device, std::string element)
    : m_device(std::move(device))
    , m_element(std::move(element))
{
}

// Defined here because unique_ptr can delete an Open only where that type is complete.
AlsaMixer::~AlsaMixer() = default;

int AlsaMixer::LevelOfWord(DWORD word)
{
    DWORD left = word & 0xFFFF;
    // Adding half the divisor rounds to the nearest level: 3276 gives 0, 3277 gives 1, 0x8000
    // gives 5 and 0xFFFF gives 10. The largest sum, 688117, fits easily in 32 bits.
    return static_cast<int>((left * kTopLevel + 0x7FFF) / 0xFFFF);
}

// Opens the mixer unless one is open already. The caller must hold m_mutex. The work is done on a
// local Open that is moved into m_open only at the end, so a failure leaves m_open null and closes
// what was opened.
bool AlsaMixer::Ensure(std::string& problem)
{
    if (m_open)
        return true;
    const MixerLibrary& alsa = Library();
    // Set ahead of the steps it describes, so that their plain returns need not name the kind of
    // trouble.
    m_trouble = Trouble::Missing;
    if (!alsa.loaded()) {
        problem = "libasound.so.2 cannot be loaded";
        return false;
    }
    auto open = std::make_unique<Open>();
    // Returns false so that a failing step can report and leave in one statement. libasound's
    // errors are negative errno values, hence the minus signs.
    auto failed = [&](const char* what, int error) {
        problem = std::string(what) + " \"" + m_device + "\": " + alsa.error_text(error);
        if (error == -EACCES || error == -EPERM)
            m_trouble = Trouble::Permission;
        return false;
    };
    if (int error = alsa.open(&open->mixer, 0); error < 0)
        return failed("cannot open a mixer for", error);
    // The order is fixed: the simple element class must be registered on an attached mixer before
    // the load, and only the load creates the elements searched below.
    if (int error = alsa.attach(open->mixer, m_device.c_str()); error < 0)
        return failed("cannot attach the mixer device", error);
    if (int error = alsa.selem_register(open->mixer, nullptr, nullptr); error < 0)
        return failed("cannot register the simple elements of", error);
    if (int error = alsa.load(open->mixer); error < 0)
        return failed("cannot load the mixer", error);
    // The id type is opaque and its size is known only to the loaded library, so a byte buffer
    // holds it for the length of the search.
    std::vector<unsigned char> id(alsa.id_sizeof());
    auto* element_id = reinterpret_cast<snd_mixer_selem_id_t*>(id.data());
    alsa.id_set_index(element_id, 0);
    alsa.id_set_name(element_id, m_element.c_str());
    open->element = alsa.find_selem(open->mixer, element_id);
    if (!open->element) {
        problem = "the mixer \"" + m_device + "\" has no element \"" + m_element + "\"";
        return false;
    }
    m_trouble = Trouble::WrongType;
    if (!alsa.has_volume(open->element)) {
        problem = "the element \"" + m_element + "\" of \"" + m_device + "\" has no playback volume";
        return false;
    }
    alsa.volume_range(open->element, &open->min, &open->max);
    // An empty range would make Level divide by zero.
    if (open->max <= open->min) {
        problem = "the element \"" + m_element + "\" has an empty volume range";
        return false;
    }
    open->has_switch = alsa.has_switch(open->element) != 0;
    m_open = std::move(open);
    return true;
}

bool AlsaMixer::SetLevel(int level, std::string& problem)
{
    level = std::clamp(level, 0, kTopLevel);
    std::lock_guard lock(m_mutex);
    const MixerLibrary& alsa = Library();
    // A mixer that fails (the sound server went away) is opened once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Ensure(problem))
            return false;
        Open& open = *m_open;
        // With a range of 0 to 87, level 3 gives 26.1 and is stored as 26; Level reads that back
        // as 2.99 and rounds it to 3.
        long value = open.min + std::lround(static_cast<double>(open.max - open.min) * level / kTopLevel);
        int error = alsa.set_volume(open.element, value);
        // The switch follows the volume, so an element that was off comes on at its new volume. A
        // failed volume call skips this step and keeps its error.
        if (error >= 0 && open.has_switch)
            error = alsa.set_switch(open.element, level > 0 ? 1 : 0);
        if (error >= 0)
            return true;
        problem = "cannot set the element \"" + m_element + "\": " + alsa.error_text(error);
        // Forces Ensure to open a new mixer, either on the second attempt or, after that one, on
        // the next call.
        m_open.reset();
    }
    return false;
}

std::optional<int> AlsaMixer::Level(std::string& problem)
{
    std::lock_guard lock(m_mutex);
    const MixerLibrary& alsa = Library();
    // A mixer kept open learns of other mixers' changes only as their
    // events arrive, which may be after this reading: the reading opens the
    // mixer afresh.
    m_open.reset();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Ensure(problem))
            return std::nullopt;
        Open& open = *m_open;
        long value = 0;
        // One channel is enough here, since SetLevel gives all channels the same volume and
        // switch.
        int error = alsa.get_volume(open.element, SND_MIXER_SCHN_FRONT_LEFT, &value);
        // Starts as on, so an element without a switch is judged by its volume alone.
        int on = 1;
        if (error >= 0 && open.has_switch)
            error = alsa.get_switch(open.element, SND_MIXER_SCHN_FRONT_LEFT, &on);
        if (error >= 0) {
            if (!on)
                return 0;
            double share = static_cast<double>(value - open.min) / static_cast<double>(open.max - open.min);
            return std::clamp(static_cast<int>(std::lround(share * kTopLevel)), 0, kTopLevel);
        }
        problem = "cannot read the element \"" + m_element + "\": " + alsa.error_text(error);
        m_open.reset();
    }
    return std::nullopt;
}

bool AlsaMixer::Check(std::string& state)
{
    std::string problem;
    // Level locks m_mutex itself, and a std::mutex must not be locked twice by one thread, so
    // Check takes the lock only after this call.
    std::optional<int> level = Level(problem);
    if (!level) {
        std::lock_guard lock(m_mutex);
        const char* kind = m_trouble == Trouble::Permission ? "no permission"
            : m_trouble == Trouble::WrongType               ? "wrong type"
                                                            : "missing";
        state = std::string(kind) + " (" + problem + ")";
        return false;
    }
    std::lock_guard lock(m_mutex);
    state = "bound and working (range " + std::to_string(m_open->min) + " to " + std::to_string(m_open->max)
        + (m_open->has_switch ? ", switch" : ", no switch") + ", level " + std::to_string(*level) + ")";
    return true;
}

}
