/*
 * Draws the stored volume level as a row of pictures over a background. Create makes the parts,
 * loads their bitmaps and places them; Paint then reads the level afresh, decides which segments
 * show and composes the bar off screen before one copy to the window. DestroyParts drops what
 * CreateParts made and also runs from the destructor.
 */
#include "ui/VolumeGauge.h"

#include "platform/gdi/GdiApi.h"
#include "settings/DeviceSettings.h"
#include "ui/BackBuffer.h"
#include "ui/ResourcePaths.h"

namespace launcher::ui {

using settings::DeviceSettings;

namespace {

// In the popup window's client coordinates: the segments start at x 10 and
// follow each other every 30 pixels, 22 wide with 8 between them.
constexpr RECT kBackground { 0, 0, 312, 50 };
constexpr int kFirstSegmentX = 10;
constexpr int kSegmentPitch = 30;
constexpr int kSegmentY = 4;
constexpr int kSegmentWidth = 22;
constexpr int kSegmentHeight = 42;

}

VolumeGauge::~VolumeGauge()
{
    DestroyParts();
}

bool VolumeGauge::CreateParts()
{
    m_background = MakePart<Picture>();
    if (!m_background)
        return false;
    for (auto& segment : m_segments) {
        segment = MakePart<Picture>();
        // The parts made so far stay in their members and go with DestroyParts.
        if (!segment)
            return false;
    }
    return true;
}

void VolumeGauge::DestroyParts()
{
    m_background.reset();
    for (auto& segment : m_segments)
        segment.reset();
}

bool VolumeGauge::Create(HWND owner)
{
    if (!CreateParts())
        return false;
    m_owner = owner;
    PlacePicture(*m_background, FlashPath(pictures::kVolumeBarBackground), kBackground);
    const ce::WString segment_path = FlashPath(pictures::kVolumeBarSegment);
    for (int i = 0; i < kSegmentCount; ++i) {
        m_segments[i]->Load(kPictureBmp, segment_path.c_str());
        // Segment 0 spans x 10 to 32 and segment 9 spans 280 to 302, inside the 312 wide
        // background.
        m_segments[i]->SetRect(kFirstSegmentX + kSegmentPitch * i, kSegmentY, kSegmentWidth, kSegmentHeight);
        m_segments[i]->SetShown(1);
    }
    return true;
}

bool VolumeGauge::Paint(HDC hdc)
{
    if (!m_shown)
        return false;
    BackBuffer buffer(hdc, GetWidth(), GetHeight());
    if (m_background)
        m_background->Draw(buffer.dc());
    const unsigned level = DeviceSettings::Instance().GetVolume();
    for (unsigned i = 0; i < static_cast<unsigned>(kSegmentCount); ++i) {
        if (!m_segments[i])
            continue;
        // Level 3 shows segments 0 to 2, level 0 shows none, and 10 or more shows the whole row.
        m_segments[i]->SetShown(i < level ? 1 : 0);
        m_segments[i]->Draw(buffer.dc());
    }
    // The gauge always lies at the popup's origin, so this is its rectangle.
    BitBlt(hdc, 0, 0, m_rect.right, m_rect.bottom, buffer.dc(), 0, 0, SRCCOPY);
    return true;
}

bool VolumeGauge::HandleMessage(UINT, WPARAM, LPARAM)
{
    return m_shown != 0;
}

}
