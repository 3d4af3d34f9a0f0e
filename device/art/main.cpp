// Makes the sample terminal's pictures and click sound: sample_art ROOT
// writes them below the device root ROOT, where config.ini and
// launcher.dat name them; --sheet FILE.png also lays every picture out on
// one sheet to look at.

#include "Pictures.h"

#include "platform/gdi/Surface.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/PngCodec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace art;

// File names are appended to these folders as plain strings, so the closing slash must stay.
const std::string kImageFolder = "ResidentFlash/Quilmet/Launcher/res/Img/";
const std::string kProgramFolder = "ResidentFlash/programs/res/";
const char* const kSoundFile = "ResidentFlash/Quilmet/Launcher/res/Sound/CALL_55.WAV";

struct Item {
    // The middle part of the three file names, so "navi" gives menu_navi_nor.bmp and its siblings.
    const char* name;
    ItemLook look;
};

// The launcher items of launcher.dat, each as menu_NAME_nor, _sel and _dis.
const Item kItems[] = {
    { "navi", { Glyph::Navigation, 0x34D8AB, 0x12977A, u"내비게이션", u"NAVIGATION" } },
    { "dmb", { Glyph::Television, 0x9B7BF5, 0x6244D6, u"DMB", u"MOBILE TV" } },
    { "callcenter", { Glyph::Headset, 0xFFC552, 0xEE8A1E, u"콜센터", u"CALL CENTER" } },
    { "call", { Glyph::Handset, 0x4FAEFF, 0x1F63DE, u"콜", u"CALL" } },
    { "sms", { Glyph::Envelope, 0x48D3FF, 0x1893CE, u"문자함", u"MESSAGES" } },
    { "meter", { Glyph::Meter, 0xFF8D5E, 0xE24F38, u"미터기", u"METER" } },
    { "setup", { Glyph::Gear, 0x9AAEC4, 0x5C718B, u"설정", u"SETTINGS" } },
    { "check", { Glyph::ShieldCheck, 0xFF7393, 0xD63E5E, u"점검", u"SELF CHECK" } },
};

// The screens of the other programs, as their scripts show them.
struct ProgramLook {
    const char* file;
    ItemLook look;
    std::u16string_view description;
};

// The looks are copied from kItems by index, so that table must come first, and reordering it
// gives these programs the wrong badges and names.
const ProgramLook kPrograms[] = {
    { "VXRoad", kItems[0].look, u"지도와 경로 안내   \u00B7   Maps and route guidance" },
    { "DMBPlayer", kItems[1].look, u"지상파 DMB 방송   \u00B7   Terrestrial mobile TV" },
    { "Quilmet", kItems[3].look, u"배차와 콜 접수   \u00B7   Dispatch and calls" },
    { "TextInbox", kItems[4].look, u"받은 문자   \u00B7   Received text messages" },
    { "TariffBox", kItems[5].look, u"요금 미터기   \u00B7   Fare meter" },
    { "Setup", kItems[6].look, u"화면, 소리, 시스템   \u00B7   Display, sound, system" },
    { "RearCAM", { Glyph::Camera, 0x5FE0C0, 0x1E9C86, u"후방 카메라", u"REAR CAMERA" },
        u"후방 영상   \u00B7   Rear view" },
};

// A picture and where it goes below the device root.
struct Made {
    std::string path;
    ce::DecodedImage picture;
};

// Replaces an existing file. An error from creating the folders isn't reported by itself: without
// the folder the open fails, and the stream's state then makes the result false.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Draws everything in memory before anything is written, because both the files and the sheet need
// the pictures. Their order here is their order on the sheet.
std::vector<Made> MakePictures()
{
    std::vector<Made> made;
    // The flag is true for pictures that fill their whole rectangle, such as the volume bar's
    // background, and false for those with shadows or round corners around which the screen must
    // show through.
    auto add = [&](std::string name, const Canvas& canvas, bool opaque) {
        made.push_back({ kImageFolder + name + ".bmp", canvas.Picture(opaque) });
    };
    add("launcher_bg", HomeBackground(), true);
    add("trelin_logo", Logo(), false);
    // Seven pictures, antenna_lv0 to antenna_lv6; the level is part of the file name.
    for (int level = 0; level <= 6; ++level)
        add("antenna_lv" + std::to_string(level), Antenna(level), false);
    add("launcher_vol", VolumeButton(false), false);
    add("launcher_vol_mute", VolumeButton(true), false);
    for (const Item& item : kItems) {
        add(std::string("menu_") + item.name + "_nor", ItemTile(item.look, TileState::Normal), false);
        add(std::string("menu_") + item.name + "_sel", ItemTile(item.look, TileState::Pressed), false);
        add(std::string("menu_") + item.name + "_dis", ItemTile(item.look, TileState::Disabled), false);
    }
    add("popup_bg", PopupBackground(), false);
    add("popup_icon", PopupIcon(), false);
    add("popup_ok_nor", PopupButtonPicture(PopupButton::Ok, false), false);
    add("popup_ok_sel", PopupButtonPicture(PopupButton::Ok, true), false);
    add("popup_no_nor", PopupButtonPicture(PopupButton::No, false), false);
    add("popup_no_sel", PopupButtonPicture(PopupButton::No, true), false);
    add("VolumeBar_BG", VolumeBarBackground(), true);
    add("vol_gage_11", VolumeBarSegment(), false);
    // These go to another folder than the launcher's images, so they bypass add.
    for (const ProgramLook& program : kPrograms)
        made.push_back(
            { kProgramFolder + program.file + ".bmp", ProgramScreen(program.look, program.description).Picture(true) });
    made.push_back({ "Windows/desktop.bmp", Desktop().Picture(true) });
    made.push_back({ "Windows/taskbar.bmp", TaskBar().Picture(true) });
    return made;
}

// Every picture on one sheet, in rows, over the home screen's ground.
bool WriteSheet(const std::vector<Made>& made, const std::string& path)
{
    // First pass: places pictures from left to right and starts a new row when one would pass x
    // 1628. Two screens of 800 fit, at x 12 and 824, as the second ends at 1624. No picture may be
    // wider than 1616, because the copy below doesn't clip.
    constexpr int kWidth = 1640;
    constexpr int kGap = 12;
    int x = kGap, y = kGap, row_height = 0, height = kGap;
    std::vector<std::pair<int, int>> places;
    for (const Made& picture : made) {
        if (x + picture.picture.width > kWidth - kGap) {
            x = kGap;
            y += row_height + kGap;
            row_height = 0;
        }
        // Entry i belongs to made[i]; the second pass relies on that.
        places.emplace_back(x, y);
        x += picture.picture.width + kGap;
        row_height = std::max(row_height, picture.picture.height);
        // Kept up to date with the tallest picture of the current row, so after the last one it is
        // the sheet's full height.
        height = y + row_height + kGap;
    }
    // The sheet can only be created now that its height is known.
    ce::Surface sheet(kWidth, height);
    sheet.Fill(sheet.Bounds(), 0x0B1119);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const ce::DecodedImage& picture = made[i].picture;
        for (int py = 0; py < picture.height; ++py) {
            std::uint32_t* row = sheet.Row(places[i].second + py) + places[i].first;
            for (int px = 0; px < picture.width; ++px) {
                std::uint32_t pixel = picture.pixels[static_cast<std::size_t>(py) * picture.width + px];
                // Without alpha the top byte of a pixel means nothing, so the picture is treated
                // as fully opaque.
                std::uint32_t alpha = picture.has_alpha ? pixel >> 24 : 255;
                std::uint32_t out = 0;
                for (int shift : { 0, 8, 16 }) {
                    std::uint32_t over = (pixel >> shift) & 0xFF, under = (row[px] >> shift) & 0xFF;
                    // Blends one channel over the ground, with 127 added to round the division. At
                    // alpha 128, 200 over 17 gives (25600 + 2159 + 127) / 255 = 109.
                    out |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
                }
                row[px] = out;
            }
        }
    }
    return ce::PngCodec::Write(sheet, path);
}

}

int main(int argc, char** argv)
{
    std::string root, sheet;
    // Accepts one root and an optional sheet in either order. Anything else, such as a second
    // root, an unknown option or --sheet with no file after it, clears the root and ends the loop,
    // which leads to the usage text below.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (root.empty() && !word.starts_with("--"))
            root = word;
        else
            root.clear(), i = argc;
    }
    if (root.empty()) {
        std::fprintf(stderr, "usage: sample_art ROOT [--sheet FILE.png]\n");
        // Wrong arguments exit with 2, a failed write with 1.
        return 2;
    }

    std::vector<Made> made = MakePictures();
    // Stops at the first file that can't be written; those already written stay in place.
    for (const Made& picture : made) {
        std::vector<std::uint8_t> bytes = ce::BmpEncoder::Encode(picture.picture);
        std::filesystem::path path = std::filesystem::path(root) / picture.path;
        if (!WriteFile(path, std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "sample_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!WriteFile(std::filesystem::path(root) / kSoundFile, ClickSound())) {
        std::fprintf(stderr, "sample_art: cannot write the click sound\n");
        return 1;
    }
    // The sheet comes last and only on request, so a failure here leaves the terminal's own files
    // complete.
    if (!sheet.empty() && !WriteSheet(made, sheet)) {
        std::fprintf(stderr, "sample_art: cannot write %s\n", sheet.c_str());
        return 1;
    }
    return 0;
}
