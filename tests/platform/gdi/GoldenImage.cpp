/*
 * Compares a drawn surface with a stored PNG pixel by pixel, or rewrites that PNG when the
 * environment asks for it. The checks run from cheap to costly: decoding, then size, then pixels,
 * and the first that fails supplies the message. Filled builds plain surfaces to compare or draw
 * on.
 */
#include "GoldenImage.h"

#include "platform/picture/PngCodec.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

::testing::AssertionResult MatchesGolden(const ce::Surface& surface, const std::string& golden_path, int tolerance)
{
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value "1" selects writing. Nothing is compared in that mode, so a successful
    // write passes.
    if (update && std::string(update) == "1") {
        if (!ce::PngCodec::Write(surface, golden_path))
            return ::testing::AssertionFailure() << "cannot write " << golden_path;
        return ::testing::AssertionSuccess();
    }
    std::ifstream file(golden_path, std::ios::binary);
    // A file that cannot be opened leaves this empty, and the failed decode below reports it.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ce::DecodedImage golden;
    if (!ce::PngCodec::Decode(bytes, golden))
        return ::testing::AssertionFailure() << "no golden picture " << golden_path;
    if (golden.width != surface.width() || golden.height != surface.height())
        return ::testing::AssertionFailure() << "size " << surface.width() << "x" << surface.height() << ", golden "
                                             << golden.width << "x" << golden.height;
    int mismatches = 0;
    std::ostringstream first;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            std::uint32_t drawn = surface.Pixel(x, y);
            // Rows are packed without padding. The sizes were matched above, so this index stays
            // within the picture.
            std::uint32_t expected = golden.pixels[static_cast<std::size_t>(y) * golden.width + x];
            // The top byte is ignored. With a tolerance of 40, channel values 40 and 80 match,
            // while 40 and 81 do not.
            for (int shift : { 0, 8, 16 }) {
                int a = static_cast<int>((drawn >> shift) & 0xFF);
                int b = static_cast<int>((expected >> shift) & 0xFF);
                if (std::abs(a - b) > tolerance) {
                    if (mismatches == 0)
                        first << " first at " << x << "," << y << ": drawn " << std::hex << (drawn & 0xFFFFFF)
                              << ", golden " << (expected & 0xFFFFFF);
                    ++mismatches;
                    // One bad channel is enough, so a pixel counts once however many channels
                    // differ.
                    break;
                }
            }
        }
    }
    if (mismatches)
        return ::testing::AssertionFailure() << mismatches << " pixels differ from " << golden_path << first.str();
    return ::testing::AssertionSuccess();
}

ce::Surface Filled(int width, int height, std::uint32_t pixel)
{
    ce::Surface surface(width, height);
    surface.Fill(surface.Bounds(), pixel);
    return surface;
}

}
