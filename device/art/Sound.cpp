/*
 * Computes the click's samples first and then writes the WAVE header, whose size fields depend on
 * them. Put16 and Put32 write the low byte first, as the format requires, whatever the host's byte
 * order.
 */
#include "Pictures.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace art {

namespace {

void Put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

}

std::string ClickSound()
{
    // A soft, bright tick: two tones a fifth apart that die away within
    // some 40 ms, 16-bit mono at 22050 Hz as the terminal's sounds are.
    constexpr std::uint32_t kRate = 22050;
    // 22050 * 45 / 1000 gives 992 frames, or 1984 bytes of samples.
    constexpr std::uint32_t kFrames = kRate * 45 / 1000;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    std::string samples;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        double t = static_cast<double>(i) / kRate;
        // Rising from zero over 1.5 ms avoids a jump at the start; by 45 ms the decay is down to
        // exp(-5), under 1 %.
        double attack = std::min(1.0, t / 0.0015);
        double decay = std::exp(-t / 0.009);
        double tone = 0.65 * std::sin(kTwoPi * 2100 * t) + 0.35 * std::sin(kTwoPi * 3150 * t);
        double value = 0.5 * attack * decay * tone;
        // The tone's weights add up to 1 and are halved, so values stay within about 16384 and fit
        // 16 bits.
        Put16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
    }

    std::string file = "RIFF";
    // 36 counts the header bytes after this field: 4 + 24 + 8.
    Put32(file, static_cast<std::uint32_t>(36 + samples.size()));
    file += "WAVEfmt ";
    Put32(file, 16);
    Put16(file, 1); // PCM
    Put16(file, 1); // mono
    Put32(file, kRate);
    Put32(file, kRate * 2);
    Put16(file, 2);
    Put16(file, 16);
    file += "data";
    Put32(file, static_cast<std::uint32_t>(samples.size()));
    return file + samples;
}

}
