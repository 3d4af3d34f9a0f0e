#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <memory>
#include <optional>
#include <string>

namespace zoom {

// The terminal's screen, as its X server holds it: what changed on it
// since the last look (the server's damage reports), its pixels, and a
// finger on it (XTEST).
class MirroredScreen {
public:
    // Null when the display cannot be opened or lacks DAMAGE or XTEST.
    static std::unique_ptr<MirroredScreen> Open(const std::string& display);
    ~MirroredScreen();
    MirroredScreen(const MirroredScreen&) = delete;
    MirroredScreen& operator=(const MirroredScreen&) = delete;

    int fd() const { return ConnectionNumber(m_display); }
    bool HasEvents() const { return XPending(m_display) > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    struct Area {
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };
    // The part of the screen that changed since the last call, as far as
    // the server has told; none when nothing did.
    void TakeChanges(std::optional<Area>& changed);
    // The pixels of an area; null when the server has gone.
    XImage* Grab(const Area& area) const;

    void MovePointer(int x, int y) const;
    void Button(unsigned button, bool pressed) const;

private:
    MirroredScreen(::Display* display, int damage_event);

    ::Display* m_display;
    int m_damage_event;
    Damage m_damage { 0 };
    int m_width { 0 };
    int m_height { 0 };
};

}
