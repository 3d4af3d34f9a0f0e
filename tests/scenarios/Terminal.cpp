/*
 * Drives a launcher process on a throwaway copy of the sample device and compares what it shows
 * with pictures composed here. A scenario's constructor fills the device tree, StartLauncher
 * brings the process up, and later steps reach it through the termctl command or through files
 * under .device on the host. Expected screens are drawn from the device's own bitmaps and
 * launcher.dat, then matched pixel by pixel against a decoded screenshot. Since the launcher works
 * in its own time, the scenarios wrap such checks in WaitFor. The destructor kills whatever still
 * runs.
 */
#include "Terminal.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/Surface.h"
#include "platform/picture/Image.h"
#include "platform/picture/PngCodec.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

constexpr const char16_t* kImages = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";

// A file that can't be opened reads as an empty string, so callers may poll logs that a program
// has not created yet.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blank lines are kept and empty text gives no lines. The carriage return is dropped because
// device files may end lines with CR LF, and it would otherwise stick to the last value.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The value after "name": in one JSON line of a program's log.
std::string Field(const std::string& line, const std::string& name)
{
    std::size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos)
        return {};
    // Skips the two quotes and the colon as well as the name: for "msg": that is 3 + 3 = 6
    // characters. A quoted value then runs to the next quote, a bare one to the next comma or
    // brace. A missing name has already returned an empty string.
    at += name.size() + 3;
    if (line[at] == '"')
        return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    std::size_t end = line.find_first_of(",}", at);
    return line.substr(at, end - at);
}

// The sample's pictures drawn by the host's picture kit, as the launcher
// draws them, into an 800x480 memory bitmap.
class Composer {
public:
    Composer()
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, 800, 480);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~Composer()
    {
        // GDI does not delete a bitmap that is selected into a device context, so the old object
        // goes back in first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    void Draw(const ce::WString& path, const RECT& rect)
    {
        ce::Image image;
        EXPECT_TRUE(image.Load(path.c_str(), ce::Image::FormatBmp)) << ce::Utf8FromWide(path);
        image.Draw(m_dc, rect);
    }
    ce::DecodedImage Picture() const
    {
        // The pixels are copied out, so the picture outlives the bitmap that the destructor
        // deletes.
        auto surface = ce::SurfaceOfBitmap(m_bitmap);
        ce::DecodedImage picture;
        picture.width = surface->width();
        picture.height = surface->height();
        picture.pixels.assign(
            surface->data(), surface->data() + static_cast<std::size_t>(picture.width) * picture.height);
        return picture;
    }

private:
    HDC m_dc { nullptr };
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_old { nullptr };
};

}

TerminalScenario::TerminalScenario()
{
    std::filesystem::copy(SAMPLE_DEVICE_DIR, m_device.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // The terminal's programs are scripts that find termctl on the search
    // path, as the run command sets it.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The check keeps the search path from growing when several scenarios are constructed in one
    // process.
    if (!path.starts_with(std::string(TERMCTL_DIR) + ":"))
        setenv("PATH", (std::string(TERMCTL_DIR) + ":" + path).c_str(), 1);
}

TerminalScenario::~TerminalScenario()
{
    if (m_launcher)
        m_launcher->Kill();
    // Every program of the terminal still running, by its id.
    for (const std::string& line : Lines(Termctl({ "ps" }).out)) {
        long id = std::strtol(line.c_str(), nullptr, 10);
        // Text without a leading number parses as 0, and kill with 0 or a negative id would signal
        // whole process groups, the test's own included.
        if (id > 0)
            kill(static_cast<pid_t>(id), SIGKILL);
    }
}

void TerminalScenario::SetUsageLock() const
{
    m_device.WriteFile("ResidentFlash/Quilmet/UseBlock", "");
}

// Returns once the launcher answers a message, not merely once its process exists. The scale goes
// through a stream, so 1.0 is passed as "1". The launcher's output is kept in a file and quoted if
// its window never appears.
void TerminalScenario::StartLauncher(double time_scale, const std::vector<std::string>& options)
{
    std::ostringstream scale;
    scale << time_scale;
    std::vector<std::string> argv { LAUNCHER_PATH, "--root", m_device.root().string(), "--time-scale", scale.str() };
    argv.insert(argv.end(), options.begin(), options.end());
    m_launcher = std::make_unique<ChildProcess>(argv, m_device.Host(".device/launcher.out").string());
    ASSERT_TRUE(WaitFor([&] {
        return Termctl({ "find", "--class", "LAUNCHER" }).exit_code == 0;
    })) << Slurp(m_device.Host(".device/launcher.out"));
    // The window shows while it is being made; a send is answered once the
    // launcher is done with it and waits for messages.
    TermctlResult ready = Termctl({ "send", "--class", "LAUNCHER", "0", "0", "0", "--timeout", "10000" });
    ASSERT_EQ(ready.exit_code, 0) << ready.err;
}

// Needs an earlier StartLauncher. The result is what Wait reports within 15 seconds, which the
// scenarios compare with exit code 0.
int TerminalScenario::StopLauncher(int signal)
{
    kill(m_launcher->pid(), signal);
    return m_launcher->Wait(15000);
}

TermctlResult TerminalScenario::Termctl(const std::vector<std::string>& arguments) const
{
    return RunTermctl(arguments);
}

void TerminalScenario::RunProgram(const std::string& ce_path) const
{
    TermctlResult result = Termctl({ "run", ce_path });
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

bool TerminalScenario::IsRunning(const std::string& exe_name) const
{
    for (const std::string& line : Lines(Termctl({ "ps" }).out)) {
        // The leading space makes the whole name match: "Road.exe" is not found in a line ending
        // in " VXRoad.exe".
        if (line.ends_with(" " + exe_name))
            return true;
    }
    return false;
}

void TerminalScenario::Tap(int x, int y) const
{
    TermctlResult result = Termctl({ "tap", std::to_string(x), std::to_string(y) });
    ASSERT_EQ(result.exit_code, 0) << result.err;
}

// Rereads the whole log on each call, so the result holds everything since the program first
// wrote, in file order. Scenarios that care about new messages compare counts.
std::vector<Received> TerminalScenario::ReceivedBy(const std::string& exe_name) const
{
    std::vector<Received> received;
    for (const std::string& line : Lines(Slurp(m_device.Host(".device/programs/" + exe_name + ".messages.jsonl")))) {
        Received message;
        message.msg = static_cast<UINT>(std::stoul(Field(line, "msg")));
        message.wparam = static_cast<DWORD>(std::stoul(Field(line, "wparam")));
        message.lparam = static_cast<std::int32_t>(std::stol(Field(line, "lparam")));
        message.sent = Field(line, "sent") == "true";
        // The field is optional, and stoul throws on empty text.
        if (!Field(line, "kind").empty())
            message.copydata_kind = static_cast<DWORD>(std::stoul(Field(line, "kind")));
        message.copydata_hex = Field(line, "bytes");
        received.push_back(message);
    }
    return received;
}

std::vector<std::string> TerminalScenario::CommandLinesOf(const std::string& exe_name) const
{
    std::vector<std::string> lines;
    for (const std::string& line : Lines(Slurp(m_device.Host(".device/programs/" + exe_name + ".args.jsonl")))) {
        std::size_t at = line.find("\"args\":");
        // Keeps the argument list as raw JSON: {"args":[]} has the name at 1 and the last brace at
        // 10, so 10 - 1 - 7 = 2 characters remain, "[]".
        if (at != std::string::npos)
            lines.push_back(line.substr(at + 7, line.rfind('}') - at - 7));
    }
    return lines;
}

ce::DecodedImage TerminalScenario::Screen() const
{
    std::filesystem::path file = m_device.Host(".device/screen.png");
    TermctlResult result = Termctl({ "screenshot", file.string() });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string bytes = Slurp(file);
    ce::DecodedImage screen;
    EXPECT_TRUE(
        ce::PngCodec::Decode(ce::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), screen));
    // Only the colour bits are compared, so the top byte is cleared.
    for (std::uint32_t& pixel : screen.pixels)
        pixel &= 0x00FFFFFF;
    return screen;
}

// Later pictures cover earlier ones, so the drawing order matters; the layers in over come last
// and lie on top of everything.
ce::DecodedImage TerminalScenario::HomeScreen(int antenna_level, bool muted, const std::vector<Layer>& over) const
{
    Composer home;
    const ce::WString images = kImages;
    const RECT antenna { 40, 20, 105, 50 };
    home.Draw(images + u"launcher_bg.bmp", { 0, 0, 800, 480 });
    home.Draw(images + u"trelin_logo.bmp", { 550, 0, 800, 100 });
    home.Draw(images + u"antenna_lv" + ce::WideFromUtf8(std::to_string(antenna_level)) + u".bmp", antenna);
    // The items at rest, as launcher.dat places them.
    std::map<std::string, std::string> item;
    auto draw_item = [&] {
        if (item.empty())
            return;
        int x = std::stoi(item["x"]), y = std::stoi(item["y"]);
        // The file gives a size while RECT wants edges: x=100 with w=50 ends at 150.
        home.Draw(ce::WideFromUtf8(item["respath1"]), { x, y, x + std::stoi(item["w"]), y + std::stoi(item["h"]) });
        item.clear();
    };
    for (const std::string& line : Lines(Slurp(m_device.Host("ResidentFlash/Quilmet/Launcher/launcher.dat")))) {
        if (line.starts_with("[")) {
            draw_item();
            // This entry makes the map non-empty, which is what lets the following key lines in;
            // keys ahead of the first section are ignored.
            item["section"] = line;
        } else if (std::size_t equals = line.find('='); equals != std::string::npos && !item.empty()) {
            item[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    // An item is drawn when the next section begins, so the last one needs this extra call.
    draw_item();
    home.Draw(images + (muted ? u"launcher_vol_mute.bmp" : u"launcher_vol.bmp"), { 663, 414, 777, 463 });
    home.Draw(images + u"antenna_lv" + ce::WideFromUtf8(std::to_string(antenna_level)) + u".bmp", antenna);
    for (const Layer& layer : over)
        home.Draw(images + layer.picture, layer.rect);
    return home.Picture();
}

ce::DecodedImage TerminalScenario::FullScreen(const std::u16string& ce_path) const
{
    Composer screen;
    screen.Draw(ce_path, { 0, 0, 800, 480 });
    return screen.Picture();
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the final sleep. A slow condition can stretch the wait beyond the timeout.
bool TerminalScenario::WaitFor(const std::function<bool()>& condition, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

::testing::AssertionResult SameRegion(
    const ce::DecodedImage& actual, const ce::DecodedImage& expected, const RECT& rect)
{
    // Right and bottom are exclusive, so a rectangle ending at 800, 480 still fits an 800x480
    // picture.
    if (actual.width < rect.right || actual.height < rect.bottom || expected.width < rect.right
        || expected.height < rect.bottom)
        return ::testing::AssertionFailure() << "the region lies outside a picture";
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.right; ++x) {
            // Each picture is indexed by its own width, so the two may differ in size: in one 800
            // wide, pixel 10,2 is at 2 * 800 + 10 = 1610.
            std::uint32_t got = actual.pixels[static_cast<std::size_t>(y) * actual.width + x] & 0x00FFFFFF;
            std::uint32_t want = expected.pixels[static_cast<std::size_t>(y) * expected.width + x] & 0x00FFFFFF;
            if (got != want)
                return ::testing::AssertionFailure()
                    << "pixel " << x << "," << y << " is " << std::hex << got << ", expected " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

}
