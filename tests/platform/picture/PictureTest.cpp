/*
 * Loads BMP, PNG and JPEG files as pictures, draws them on in-memory canvases and compares the
 * pixels with golden files or with values worked out in the test. A fixture is read from the host,
 * written to a temporary device, loaded by its device path and then drawn. Bitmaps are the special
 * case: loading one leaves its rows in the open file, and a draw or a request for its pixels reads
 * them, so several tests depend on what happens between load and first draw. Other tests feed in
 * cut, spoiled or falsely sized files and watch the result, the memory and the open descriptors.
 */
#include "../gdi/Canvas.h"
#include "../gdi/GoldenImage.h"

#include "support/TempDevice.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/GdiApi.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Image.h"
#include "platform/picture/JpegDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using ce::Image;
using testing_support::Canvas;
using testing_support::MatchesGolden;
using testing_support::TempDevice;

std::string Fixture(const std::string& name)
{
    return std::string(PICTURE_TEST_DIR) + "/fixtures/" + name;
}

std::string Golden(const std::string& name)
{
    return std::string(PICTURE_TEST_DIR) + "/golden/" + name;
}

// Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives an
// empty string, not an error.
std::string ReadHost(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class PictureFiles : public ::testing::Test {
protected:
    // Puts a fixture on the device as `ce_name` and loads it.
    bool Load(Image& image, const std::string& fixture, const char16_t* ce_name, int format)
    {
        // The device path starts with a backslash, which substr(1) drops to get a name relative to
        // the device's root: "\q.bmp" is written as "q.bmp". Further backslashes would not be
        // turned into directories, so names are kept to one level.
        m_device.WriteFile(ce::Utf8FromWide(ce_name).substr(1), ReadHost(Fixture(fixture)));
        return image.Load(ce_name, format);
    }

    // Each test gets its own fixture object and so its own device; files written by one are not
    // seen by the next. Pictures are locals of the test body and are gone before the device is.
    TempDevice m_device;
};

struct DecodeCase {
    const char* fixture;
    // The format passed to Load, which need not be what the file holds.
    int format;
    const char* golden;
    // The most a channel may be off: 0 for the lossless formats, more for JPEG.
    int tolerance;
};

class DecodesFixture : public PictureFiles, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodesFixture, PixelForPixelLikeTheGolden)
{
    const DecodeCase& param = GetParam();
    Image image;
    // The name has no extension, so the format argument and the file's own bytes are all there is
    // to tell the type.
    ASSERT_TRUE(Load(image, param.fixture, u"\\pic", param.format));
    EXPECT_TRUE(image.IsValid());
    Canvas canvas(image.width(), image.height(), RGB(0, 0, 0));
    EXPECT_TRUE(image.Draw(canvas.dc(), 0, 0, image.width(), image.height()));
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden(param.golden), param.tolerance));
}

// Many encodings share one golden picture: bit depth, row order and run-length packing must make
// no difference to the pixels.
const DecodeCase kDecodeCases[] = {
    { "quadrants24.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants16.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants8_topdown.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants4.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants_rle8.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants_rle4.bmp", Image::FormatBmp, "quadrants.png", 0 },
    { "halves1.bmp", Image::FormatBmp, "halves.png", 0 },
    { "quadrants.png", Image::FormatPng, "quadrants.png", 0 },
    { "quadrants.jpg", Image::FormatJpeg, "quadrants.png", 12 },
    { "grey_progressive.jpg", Image::FormatJpeg, "grey.png", 2 },
    // A BMP path whose file holds a PNG or a JPEG is still shown.
    { "quadrants.png", Image::FormatBmp, "quadrants.png", 0 },
    { "quadrants.jpg", Image::FormatBmp, "quadrants.png", 12 },
    { "quadrants24.bmp", Image::FormatPng, "quadrants.png", 0 },
};

// "quadrants24.bmp" read as a BMP is quadrants24_bmp_AsBmp.
std::string DecodeCaseName(const ::testing::TestParamInfo<DecodeCase>& info)
{
    std::string name = info.param.fixture;
    std::replace(name.begin(), name.end(), '.', '_');
    // Indexed by the format constant, so the order must follow those values. The empty entry holds
    // the place of a value that no case here uses.
    const char* formats[] = { "Unknown", "Bmp", "", "Jpeg", "Png" };
    // The format has to be in the name because some fixtures appear twice: quadrants.png gives
    // quadrants_png_AsPng and quadrants_png_AsBmp.
    return name + "_As" + formats[info.param.format];
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodesFixture, ::testing::ValuesIn(kDecodeCases), DecodeCaseName);

// How far the process's peak resident memory rose while `run` ran.
template <typename Run>
long KilobytesTakenAtThePeak(Run run)
{
    // ru_maxrss is a high-water mark, in kilobytes on Linux. It doesn't go down when memory is
    // freed, so a buffer taken and released inside `run` still counts.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    run();
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    return after.ru_maxrss - before.ru_maxrss;
}

TEST_F(PictureFiles, MissingFileAndUnknownTypeFail)
{
    Image image;
    EXPECT_FALSE(image.Load(u"\\nowhere.bmp", Image::FormatBmp));
    EXPECT_FALSE(image.IsValid());
    // This file does exist, so here it is the content that must be turned down, not the path.
    m_device.WriteFile("text.bmp", "not a picture at all");
    EXPECT_FALSE(image.Load(u"\\text.bmp", Image::FormatBmp));
    EXPECT_FALSE(image.IsValid());
}

TEST_F(PictureFiles, DestroyLeavesAnInvalidPictureThatDrawsNothing)
{
    Image image;
    ASSERT_TRUE(Load(image, "quadrants24.bmp", u"\\q.bmp", Image::FormatBmp));
    image.Destroy();
    EXPECT_FALSE(image.IsValid());
    Canvas canvas(4, 4, RGB(1, 2, 3));
    EXPECT_FALSE(image.Draw(canvas.dc(), 0, 0, 4, 4));
    // The canvas's own RGB(1, 2, 3): a failed draw must leave the surface alone.
    EXPECT_EQ(canvas.surface().Pixel(0, 0), 0x010203u);
}

// Every prefix of every fixture, and each with a byte spoiled: a load may
// fail, and must never crash, read outside the file or show a picture
// other than the whole file's (a PNG cut after its last pixel is complete).
TEST_F(PictureFiles, TruncatedAndCorruptFilesFailCleanly)
{
    for (const char* fixture : { "quadrants24.bmp", "quadrants_rle8.bmp", "quadrants_rle4.bmp", "red_alpha32.bmp",
             "quadrants.png", "palette_trns.png", "quadrants.jpg", "grey_progressive.jpg" }) {
        Image whole;
        // Loaded as a BMP whatever the fixture is, since the content decides. This is the picture
        // that every cut that still loads is compared with.
        ASSERT_TRUE(Load(whole, fixture, u"\\whole.bin", Image::FormatBmp));
        std::string bytes = ReadHost(Fixture(fixture));
        // Goes byte by byte through the first 64 lengths, where headers lie (14 + 40 bytes in a
        // BMP with the plain info header), then in steps of 7 to keep the number of loads down.
        // The condition also holds for an empty file without wrapping below zero.
        for (std::size_t length = 0; length + 1 < bytes.size(); length += (length < 64 ? 1 : 7)) {
            m_device.WriteFile("cut.bin", bytes.substr(0, length));
            Image image;
            if (image.Load(u"\\cut.bin", Image::FormatBmp)) {
                EXPECT_EQ(image.pixels().pixels, whole.pixels().pixels) << fixture << " cut at " << length;
            }
        }
        for (std::size_t at = 0; at < bytes.size(); at += 3) {
            std::string spoiled = bytes;
            // XOR with a value other than zero changes the byte whatever it was, so no round tests
            // the file unspoiled.
            spoiled[at] = static_cast<char>(spoiled[at] ^ 0xA5);
            m_device.WriteFile("spoiled.bin", spoiled);
            Image image;
            // The result is ignored on purpose: a changed colour byte still leaves a valid
            // picture, and a changed header may not. Getting through the load is the test.
            image.Load(u"\\spoiled.bin", Image::FormatBmp);
        }
    }
}

TEST_F(PictureFiles, AHugeDeclaredSizeIsRefusedWithoutAllocating)
{
    std::string bytes = ReadHost(Fixture("quadrants24.bmp"));
    // Width and height of 60000 x 60000 in the info header.
    for (int at : { 18, 22 }) {
        // 60000 is 0xEA60, stored low byte first as 60 EA 00 00. Width is at offset 18 and height
        // at 22, after the 14-byte file header and the info header's size field. The two multiply
        // to 3.6 billion pixels, more than a signed 32-bit number holds, and four bytes for each
        // would be 14.4 GB.
        bytes[at] = static_cast<char>(0x60);
        bytes[at + 1] = static_cast<char>(0xEA);
        bytes[at + 2] = 0;
        bytes[at + 3] = 0;
    }
    m_device.WriteFile("huge.bmp", bytes);
    Image image;
    EXPECT_FALSE(image.Load(u"\\huge.bmp", Image::FormatBmp));
}

TEST_F(PictureFiles, ABitmapCutShortOfTheRowsItDeclaresIsRefusedWithoutTakingTheirMemory)
{
    std::string bytes = ReadHost(Fixture("quadrants24.bmp"));
    // 6000 x 5000 pixels (a hundred megabytes decoded) in the info header,
    // with the fixture's few rows after it.
    const std::pair<int, std::uint32_t> fields[] = { { 18, 6000 }, { 22, 5000 } };
    for (auto [at, value] : fields) {
        // Writes the value low byte first: 6000 is 0x1770 and becomes 70 17 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    m_device.WriteFile("cut.bmp", bytes);

    Image image;
    long taken = KilobytesTakenAtThePeak([&] { EXPECT_FALSE(image.Load(u"\\cut.bmp", Image::FormatBmp)); });
    // 6000 x 5000 pixels of four bytes are 120 million bytes, so a decoder that makes room before
    // comparing the rows with the file's length goes far over this limit of 16 MB.
    EXPECT_LT(taken, 16 * 1024) << "kilobytes taken at the peak";
}

// Where a file is cut so that it no longer decodes but still holds its
// whole header.
std::size_t JpegCut(const std::string& bytes)
{
    // Two bytes into the data of its first scan.
    std::size_t scan = bytes.find("\xFF\xDA");
    // Zero stands for "no scan found"; the test that calls this asserts a cut above zero.
    if (scan == std::string::npos)
        return 0;
    // The marker takes two bytes, then comes a big-endian length that counts its own two bytes.
    // With a length of 12 the cut is at scan + 2 + 12 + 2 = scan + 16. The casts keep bytes above
    // 127 from turning negative.
    return scan + 2 + static_cast<unsigned char>(bytes[scan + 2]) * 256u + static_cast<unsigned char>(bytes[scan + 3])
        + 2;
}

// Bytes 10 and 11 are the low half of the little-endian offset of the pixels, enough for offsets
// below 65536. An offset of 54 gives a cut at 56.
std::size_t BmpCut(const std::string& bytes)
{
    // Two bytes into its pixels.
    return static_cast<unsigned char>(bytes[10]) + static_cast<unsigned char>(bytes[11]) * 256u + 2;
}

TEST_F(PictureFiles, APictureDeclaresItsSizeInItsHeaderBeforeAnyRowIsRead)
{
    // Pairs each decoder's two entry points with the cut that suits its format, so one loop can
    // put both through the same checks.
    struct Case {
        const char* fixture;
        int format;
        bool (*decode)(ce::Bytes, ce::DecodedImage&);
        bool (*declared_size)(ce::Bytes, unsigned&, unsigned&);
        std::size_t (*cut)(const std::string&);
    };
    const Case cases[] = {
        { "quadrants.jpg", Image::FormatJpeg, &ce::JpegDecoder::Decode, &ce::JpegDecoder::DeclaredSize, &JpegCut },
        { "grey_progressive.jpg", Image::FormatJpeg, &ce::JpegDecoder::Decode, &ce::JpegDecoder::DeclaredSize,
            &JpegCut },
        { "quadrants24.bmp", Image::FormatBmp, &ce::BmpDecoder::Decode, &ce::BmpDecoder::DeclaredSize, &BmpCut },
        { "quadrants_rle8.bmp", Image::FormatBmp, &ce::BmpDecoder::Decode, &ce::BmpDecoder::DeclaredSize, &BmpCut },
    };
    std::string png = ReadHost(Fixture("quadrants.png"));
    for (const Case& c : cases) {
        Image whole;
        ASSERT_TRUE(Load(whole, c.fixture, u"\\whole.bin", c.format));
        std::string bytes = ReadHost(Fixture(c.fixture));
        std::size_t cut = c.cut(bytes);
        ASSERT_GT(cut, 0u) << c.fixture;
        ASSERT_LT(cut, bytes.size()) << c.fixture;
        // Stops at the cut: the header is whole and the rows are not.
        ce::Bytes data(reinterpret_cast<const std::uint8_t*>(bytes.data()), cut);
        unsigned width = 0;
        unsigned height = 0;
        ASSERT_TRUE(c.declared_size(data, width, height)) << c.fixture;
        EXPECT_EQ(width, static_cast<unsigned>(whole.pixels().width)) << c.fixture;
        EXPECT_EQ(height, static_cast<unsigned>(whole.pixels().height)) << c.fixture;
        ce::DecodedImage decoded;
        // The same bytes must fail to decode. This proves that the size above came from the header
        // and not from a decoded picture.
        EXPECT_FALSE(c.decode(data, decoded)) << c.fixture;

        // A PNG belongs to neither decoder, and the empty input after it has no header at all;
        // both must be turned down rather than given a size.
        EXPECT_FALSE(
            c.declared_size(ce::Bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), width, height))
            << c.fixture;
        EXPECT_FALSE(c.declared_size(ce::Bytes(), width, height)) << c.fixture;
    }
}

TEST_F(PictureFiles, APngChunkClaimingMoreThanTheFileHoldsIsRefusedWithoutTakingItsMemory)
{
    // A text chunk of a few bytes that claims 1.6 GB, before the pixels.
    std::string bytes = ReadHost(Fixture("quadrants.png"));
    // The PNG signature is 8 bytes, a chunk carries 12 around its data (length, type and checksum)
    // and the header chunk's data is 13. The new chunk therefore goes in at offset 33, right after
    // the header.
    const std::size_t after_header = 8 + 12 + 13;
    // The length is given because the bytes contain nuls, and a plain C string would end at the
    // first one. The first four bytes are the claimed length, high byte first: 0x624B4744, or
    // 1,649,100,612.
    bytes.insert(after_header, std::string("\x62\x4b\x47\x44zTXtKey\0\0x", 13));
    m_device.WriteFile("claims.png", bytes);

    Image image;
    long taken = KilobytesTakenAtThePeak([&] { EXPECT_FALSE(image.Load(u"\\claims.png", Image::FormatPng)); });
    // Far below the 1.6 GB claimed, with room for what the library itself may need.
    EXPECT_LT(taken, 256 * 1024) << "kilobytes taken at the peak";
}

struct DrawCase {
    const char* name;
    const char* fixture;
    COLORREF background;
    int canvas_width;
    int canvas_height;
    RECT clip; // empty: no clip
    // Where the picture goes. A negative width or height stands for the picture's own, while zero
    // draws nothing.
    int x, y, width, height;
    const char* golden;
};

class DrawsPicture : public PictureFiles, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawsPicture, IntoItsRectangleLikeTheGolden)
{
    const DrawCase& param = GetParam();
    Image image;
    // Loaded as a BMP for every case, the PNG fixtures included.
    ASSERT_TRUE(Load(image, param.fixture, u"\\pic.bmp", Image::FormatBmp));
    Canvas canvas(param.canvas_width, param.canvas_height, param.background);
    // Intersecting with an empty rectangle would leave nothing to draw in, so a case without a
    // clip must skip the call.
    if (!ce::IsRectEmpty(param.clip))
        IntersectClipRect(canvas.dc(), param.clip.left, param.clip.top, param.clip.right, param.clip.bottom);
    // True is expected even when no pixel is touched, as with a width of zero. False is kept for a
    // picture that can't be shown.
    EXPECT_TRUE(image.Draw(canvas.dc(), param.x, param.y, param.width, param.height));
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden(param.golden)));
}

// In the clipped case the picture covers columns 2 to 17 and rows 2 to 9, and the clip leaves
// columns 6 to 13 and rows 3 to 7. In the outside case a picture at (-8, 6) shows its right half
// in columns 0 to 7, with its last two rows below the surface.
const DrawCase kDrawCases[] = {
    { "Stretched", "quadrants24.bmp", RGB(0, 0, 0), 48, 24, {}, 2, 2, 40, 20, "stretched.png" },
    { "Shrunk", "quadrants24.bmp", RGB(0, 0, 0), 12, 8, {}, 2, 2, 8, 4, "shrunk.png" },
    { "NegativeSizeMeansOwnSize", "quadrants24.bmp", RGB(0, 0, 0), 20, 12, {}, 2, 2, -1, -5, "own_size.png" },
    { "ZeroWidthDrawsNothing", "quadrants24.bmp", RGB(0, 0, 0), 20, 12, {}, 2, 2, 0, 8, "nothing.png" },
    { "ClippedToTheClipBox", "quadrants24.bmp", RGB(0, 0, 0), 20, 12, { 6, 3, 14, 8 }, 2, 2, 16, 8, "clipped.png" },
    { "PartlyOutsideTheSurface", "quadrants24.bmp", RGB(0, 0, 0), 20, 12, {}, -8, 6, 16, 8, "outside.png" },
    { "AlphaOverBackground", "alpha_ramp.png", RGB(0, 0, 255), 16, 8, {}, 0, 0, 16, 8, "alpha_over_blue.png" },
    { "TransparentColourShowsBackground", "palette_trns.png", RGB(255, 255, 255), 8, 8, {}, 0, 0, 8, 8,
        "transparent_colour.png" },
    { "BmpAlphaChannelBlends", "red_alpha32.bmp", RGB(0, 0, 255), 16, 8, {}, 0, 0, 16, 8, "bmp_alpha.png" },
};

INSTANTIATE_TEST_SUITE_P(Cases, DrawsPicture, ::testing::ValuesIn(kDrawCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFiles, AFailedPictureDoesNotDisturbTheOnesDrawnAfterIt)
{
    Image broken;
    Image good;
    // Starts with a bitmap's two letters, so it gets past a look at the signature and fails on the
    // header.
    m_device.WriteFile("broken.bmp", "BM broken");
    EXPECT_FALSE(broken.Load(u"\\broken.bmp", Image::FormatBmp));
    ASSERT_TRUE(Load(good, "quadrants24.bmp", u"\\good.bmp", Image::FormatBmp));
    Canvas canvas(16, 8, RGB(0, 0, 0));
    EXPECT_FALSE(broken.Draw(canvas.dc(), 0, 0, 16, 8));
    EXPECT_TRUE(good.Draw(canvas.dc(), 0, 0, 16, 8));
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden("quadrants.png")));
}

// A bitmap's rows are read from its file when it is first drawn, from the
// file as it was at its load: one replaced meanwhile still shows as it
// was, one cut short in place shows nothing instead of a torn picture.
TEST_F(PictureFiles, ABitmapChangedAfterItsLoadShowsAsItWasOrNotAtAll)
{
    Image replaced;
    ASSERT_TRUE(Load(replaced, "quadrants24.bmp", u"\\replaced.bmp", Image::FormatBmp));
    m_device.WriteFile("other.bmp", ReadHost(Fixture("red_alpha32.bmp")));
    // A rename puts another file under the name and leaves the old one intact for whoever has it
    // open, so the picture can still read its rows.
    std::filesystem::rename(m_device.root() / "other.bmp", m_device.root() / "replaced.bmp");
    Canvas canvas(16, 8, RGB(0, 0, 0));
    EXPECT_TRUE(replaced.Draw(canvas.dc(), 0, 0, 16, 8));
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden("quadrants.png")));

    Image cut;
    ASSERT_TRUE(Load(cut, "quadrants24.bmp", u"\\cut.bmp", Image::FormatBmp));
    // This shortens the very file the picture has open, two bytes into its pixels. Unlike the
    // rename, it takes the rows away from the open descriptor too.
    std::filesystem::resize_file(m_device.root() / "cut.bmp", BmpCut(ReadHost(Fixture("quadrants24.bmp"))));
    Canvas untouched(16, 8, RGB(1, 2, 3));
    EXPECT_FALSE(cut.Draw(untouched.dc(), 0, 0, 16, 8));
    // The load had succeeded; the draw that could not read the rows is what makes the picture
    // invalid.
    EXPECT_FALSE(cut.IsValid());
    EXPECT_EQ(untouched.surface().Pixel(0, 0), 0x010203u);

    // Drawn once straight from its file, an opaque bitmap reads it again
    // for the copy it keeps: cut short in between, it shows nothing.
    Image drawn_once;
    ASSERT_TRUE(Load(drawn_once, "quadrants24.bmp", u"\\once.bmp", Image::FormatBmp));
    Canvas first(16, 8, RGB(0, 0, 0));
    EXPECT_TRUE(drawn_once.Draw(first.dc(), 0, 0, 16, 8));
    EXPECT_TRUE(MatchesGolden(first.surface(), Golden("quadrants.png")));
    // The first draw left no copy behind, so the second needs the file again and finds it cut.
    std::filesystem::resize_file(m_device.root() / "once.bmp", BmpCut(ReadHost(Fixture("quadrants24.bmp"))));
    Canvas second(16, 8, RGB(1, 2, 3));
    EXPECT_FALSE(drawn_once.Draw(second.dc(), 0, 0, 16, 8));
    EXPECT_FALSE(drawn_once.IsValid());
    EXPECT_EQ(second.surface().Pixel(0, 0), 0x010203u);
}

// The first unscaled draw of an opaque bitmap decodes its rows from the
// file straight into the surface; the draws after it use the copy decoded
// then. Both give what drawing the decoded picture gives, in every layout
// of rows, clipped and partly outside the surface alike.
TEST_F(PictureFiles, AnOpaqueBitmapDrawsAlikeFromItsFileAndFromItsDecodedCopy)
{
    // Every pixel its own colour: a row or a column out of place shows.
    ce::DecodedImage unique;
    // An odd width makes 24-bit rows of 111 bytes, padded to 112, so wrong padding would shift the
    // rows. Red reaches 36 * 6 = 216 and green 22 * 11 = 242; both stay within a byte, so red
    // alone tells the column and green the row.
    unique.width = 37;
    unique.height = 23;
    for (int y = 0; y < unique.height; ++y) {
        for (int x = 0; x < unique.width; ++x)
            unique.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16
                | static_cast<std::uint32_t>(y * 11) << 8 | static_cast<std::uint32_t>(x + y));
    }
    std::vector<std::uint8_t> bytes = ce::BmpEncoder::Encode(unique);
    m_device.WriteFile("unique.bmp", std::string(bytes.begin(), bytes.end()));
    for (const char* fixture : { "quadrants16.bmp", "quadrants8_topdown.bmp", "quadrants4.bmp", "halves1.bmp" })
        m_device.WriteFile(fixture, ReadHost(Fixture(fixture)));

    struct Placement {
        int x, y;
        RECT clip; // empty: no clip
    };
    // The second placement starts left of the surface and is clipped as well. The third loses its
    // top two rows, and its last column falls at 40, just outside the 40-wide canvas.
    const Placement placements[] = { { 0, 0, {} }, { -5, 3, { 2, 1, 30, 9 } }, { 4, -2, {} } };
    // Draws on a fresh canvas each time and returns every pixel, background included, so a write
    // outside the picture or the clip shows up as well. The size of -1 by -1 keeps the draw
    // unscaled, which reading straight from the file requires.
    auto draw = [](const Image& image, const Placement& at) {
        Canvas canvas(40, 26, RGB(1, 2, 3));
        if (!ce::IsRectEmpty(at.clip))
            IntersectClipRect(canvas.dc(), at.clip.left, at.clip.top, at.clip.right, at.clip.bottom);
        EXPECT_TRUE(image.Draw(canvas.dc(), at.x, at.y, -1, -1));
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 40; ++x)
                pixels.push_back(canvas.surface().Pixel(x, y));
        }
        return pixels;
    };
    for (const char16_t* name :
        { u"\\unique.bmp", u"\\quadrants16.bmp", u"\\quadrants8_topdown.bmp", u"\\quadrants4.bmp", u"\\halves1.bmp" }) {
        for (const Placement& at : placements) {
            SCOPED_TRACE(ce::Utf8FromWide(name) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
            Image decoded;
            ASSERT_TRUE(decoded.Load(name, Image::FormatBmp));
            // Asking for the pixels decodes the whole picture before any draw, so this image never
            // takes the path from the file and can serve as the reference.
            ASSERT_GT(decoded.pixels().width, 0);
            const std::vector<std::uint32_t> expected = draw(decoded, at);
            Image from_file;
            // A new image for each placement: after its first draw it would no longer be reading
            // straight from the file.
            ASSERT_TRUE(from_file.Load(name, Image::FormatBmp));
            EXPECT_EQ(draw(from_file, at), expected) << "the first draw, from the file";
            EXPECT_EQ(draw(from_file, at), expected) << "the next, from the decoded copy";
        }
    }
}

// Resident memory of this process in kilobytes.
long ResidentKilobytes()
{
    // The first two numbers are the total and the resident size in pages. With pages of 4096
    // bytes, 256 resident pages are 1024 kilobytes.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long OpenDescriptors()
{
    // The descriptor opened to list the directory is counted too, but equally in each call, so the
    // differences between calls are right.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// Until a bitmap is drawn it holds its file open and no room for its
// pixels; once drawn, or destroyed, the file is closed again.
TEST_F(PictureFiles, ABitmapTakesRoomForItsPixelsOnlyWhenDrawnAndLetsItsFileGo)
{
    ce::DecodedImage large;
    large.width = 2000;
    large.height = 2000;
    large.pixels.assign(static_cast<std::size_t>(large.width) * large.height, 0x00336699);
    std::vector<std::uint8_t> bytes = ce::BmpEncoder::Encode(large);
    m_device.WriteFile("large.bmp", std::string(bytes.begin(), bytes.end()));
    // Counted before any picture is loaded, as the base for the checks that follow.
    const long descriptors = OpenDescriptors();

    Image drawn;
    // Taken after the picture was built, encoded and written, so those buffers are not charged to
    // the load.
    long before = ResidentKilobytes();
    ASSERT_TRUE(drawn.Load(u"\\large.bmp", Image::FormatBmp));
    EXPECT_LT(ResidentKilobytes() - before, 1024) << "kilobytes taken by the load";
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    Canvas canvas(4, 4, RGB(0, 0, 0));
    // Drawn scaled down to 4 x 4, so this first draw decodes into a kept copy instead of going
    // straight to the surface. The file is no longer needed after it.
    EXPECT_TRUE(drawn.Draw(canvas.dc(), 0, 0, 4, 4));
    EXPECT_EQ(canvas.surface().Pixel(0, 0), 0x336699u);
    // 2000 x 2000 pixels of four bytes are 15625 kilobytes, just above the 15360 asked for.
    EXPECT_GT(ResidentKilobytes() - before, 15 * 1024) << "kilobytes of the decoded pixels";
    EXPECT_EQ(OpenDescriptors(), descriptors);

    Image destroyed;
    ASSERT_TRUE(destroyed.Load(u"\\large.bmp", Image::FormatBmp));
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    destroyed.Destroy();
    EXPECT_FALSE(destroyed.IsValid());
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// `pixel` (0xAARRGGBB) over `under` as blending is defined: each channel
// c * a / 255 + u * (255 - a) / 255, rounded to the nearest.
std::uint32_t BlendedByHand(std::uint32_t pixel, std::uint32_t under)
{
    std::uint32_t alpha = pixel >> 24;
    std::uint32_t out = 0;
    for (int shift : { 0, 8, 16 }) {
        std::uint32_t c = (pixel >> shift) & 0xFF;
        std::uint32_t u = (under >> shift) & 0xFF;
        // Adding 127 before the division rounds to the nearest. For blue 64 over 50 at alpha 90:
        // 64 * 90 + 50 * 165 = 14010, plus 127 is 14137, and 14137 / 255 gives 55; the exact value
        // is 54.94. The top byte of the result stays 0, as in a surface pixel.
        out |= ((c * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// A picture with alpha drawn unscaled is drawn by the stretches of its rows
// (copied, blended, left out) and gives the pixels of blending every one of
// them, whatever its rows hold and wherever the clip cuts them.
TEST_F(PictureFiles, APictureWithAlphaGivesThePixelsOfBlendingEachOne)
{
    struct Case {
        const char* name;
        // Gives the alpha of the pixel at x, y; it must stay within 0 to 255 because it is shifted
        // into the top byte. In the short runs below the highest value is 4 * 60 + 15 = 255.
        std::uint32_t (*alpha)(int x, int y);
    };
    const Case cases[] = {
        { "opaque with soft edges", [](int x, int) -> std::uint32_t { return x < 3 || x > 36 ? 90 : 255; } },
        { "long runs left out", [](int x, int y) -> std::uint32_t { return (x / 9 + y) % 3 == 0 ? 0 : 255; } },
        { "short runs of each", [](int x, int y) -> std::uint32_t { return ((x + y) % 5) * 60 + ((x % 7) == 0 ? 15 : 0); } },
        { "every value", [](int x, int y) -> std::uint32_t { return static_cast<std::uint32_t>(x * 6 + y) % 256; } },
    };
    // The whole canvas, a box that cuts into the picture's rows, a single column and a single row.
    // With the picture at (5, 4), column 12 is its column 7 and row 5 its row 1, so runs are
    // entered and left in the middle.
    const RECT clips[] = { { 0, 0, 50, 20 }, { 7, 2, 23, 17 }, { 12, 0, 13, 20 }, { 0, 5, 50, 6 } };
    constexpr int kWidth = 40;
    constexpr int kHeight = 12;
    for (const Case& c : cases) {
        ce::DecodedImage picture;
        picture.width = kWidth;
        picture.height = kHeight;
        // Without this mark the picture would be written as opaque 24-bit rows and its alpha lost.
        picture.has_alpha = true;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture.pixels.push_back(c.alpha(x, y) << 24 | static_cast<std::uint32_t>(x * 5) << 16
                    | static_cast<std::uint32_t>(y * 19) << 8 | 0x40);
        std::vector<std::uint8_t> bytes = ce::BmpEncoder::Encode(picture);
        m_device.WriteFile("alpha.bmp", std::string(bytes.begin(), bytes.end()));
        Image image;
        ASSERT_TRUE(image.Load(u"\\alpha.bmp", Image::FormatBmp)) << c.name;
        for (const RECT& clip : clips) {
            Canvas canvas(50, 20, RGB(200, 100, 50));
            IntersectClipRect(canvas.dc(), clip.left, clip.top, clip.right, clip.bottom);
            ASSERT_TRUE(image.Draw(canvas.dc(), 5, 4, kWidth, kHeight)) << c.name;
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 50; ++x) {
                    // The same colour in the surface's byte order, since a COLORREF has red and
                    // blue the other way round.
                    const std::uint32_t ground = ce::Surface::PixelFromColor(RGB(200, 100, 50));
                    const bool inside = x >= 5 && x < 5 + kWidth && y >= 4 && y < 4 + kHeight && x >= clip.left
                        && x < clip.right && y >= clip.top && y < clip.bottom;
                    // Goes back from canvas to picture: (12, 5) is pixel (5 - 4) * 40 + (12 - 5) =
                    // 47.
                    const std::uint32_t expected = inside
                        ? BlendedByHand(picture.pixels[static_cast<std::size_t>(y - 4) * kWidth + (x - 5)], ground)
                        : ground;
                    // ASSERT ends the test at the first wrong pixel; otherwise one mistake could
                    // report up to 1000 pixels for each clip.
                    ASSERT_EQ(canvas.surface().Pixel(x, y), expected)
                        << c.name << " at " << x << "," << y << " clipped to " << clip.left << "," << clip.top << ","
                        << clip.right << "," << clip.bottom;
                }
            }
        }
    }
}

// The pictures the device's tools write come back pixel for pixel: opaque
// ones as 24-bit rows (odd widths padded), ones with alpha with every alpha
// value kept.
TEST_F(PictureFiles, WrittenBitmapsReadBackAsTheyWere)
{
    for (bool alpha : { false, true }) {
        ce::DecodedImage written;
        // Five pixels of three bytes make 15, so each opaque row needs one byte of padding.
        written.width = 5;
        written.height = 3;
        written.has_alpha = alpha;
        for (int i = 0; i < written.width * written.height; ++i) {
            // The steps never carry from one channel into the next: at i = 14 the channels are 58,
            // 102 and 146.
            std::uint32_t colour = 0x00102030u + static_cast<std::uint32_t>(i) * 0x00030507u;
            // Alpha runs from 0 to 14 * 17 = 238. The first pixel is fully transparent and must
            // still keep its colour. Opaque pictures have 0 in the top byte, and that is how they
            // must read back.
            std::uint32_t coverage = alpha ? static_cast<std::uint32_t>(i * 17) : 0;
            written.pixels.push_back(coverage << 24 | colour);
        }
        std::vector<std::uint8_t> bytes = ce::BmpEncoder::Encode(written);
        m_device.WriteFile("written.bmp", std::string(bytes.begin(), bytes.end()));
        Image image;
        ASSERT_TRUE(image.Load(u"\\written.bmp", Image::FormatBmp)) << "alpha " << alpha;
        EXPECT_EQ(image.format(), Image::FormatBmp);
        EXPECT_EQ(image.width(), written.width);
        EXPECT_EQ(image.height(), written.height);
        EXPECT_EQ(image.has_alpha(), alpha);
        EXPECT_EQ(image.pixels().pixels, written.pixels) << "alpha " << alpha;
    }
}

}
