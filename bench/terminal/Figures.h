#pragma once

#include "platform/picture/Image.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the benchmarks of the terminal share: the samples of each figure,
// printed with their median, and the colours they wait for on the screen.
class Figures {
public:
    void Add(const std::string& name, double value)
    {
        m_samples[name].push_back(value);
        m_run[name] = value;
    }

    // A figure of the run under way beside its reference taken in the same
    // run: "A ms against B ms: 1.23 times".
    void BeginRun() { m_run.clear(); }
    std::string Against(const std::string& name, const std::string& reference) const
    {
        auto value = m_run.find(name);
        auto base = m_run.find(reference);
        if (value == m_run.end() || base == m_run.end() || base->second <= 0)
            return "no sample";
        char text[96];
        std::snprintf(text, sizeof text, "%.1f ms against %.1f ms: %.2f times", value->second, base->second,
            value->second / base->second);
        return text;
    }

    // A figure of the run under way; none when it took no sample.
    std::optional<double> InRun(const std::string& name) const
    {
        auto value = m_run.find(name);
        return value == m_run.end() ? std::nullopt : std::optional<double>(value->second);
    }

    double Median(const std::string& name) const
    {
        auto found = m_samples.find(name);
        if (found == m_samples.end() || found->second.empty())
            return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    void Print(const std::string& name, const char* unit, const std::string& goal = {}) const
    {
        auto found = m_samples.find(name);
        if (found == m_samples.end() || found->second.empty()) {
            std::printf("  %-52s no sample\n", name.c_str());
            return;
        }
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        std::printf("  %-52s median %8.1f %s   min %8.1f   max %8.1f   (%zu runs)%s%s\n", name.c_str(),
            values[values.size() / 2], unit, values.front(), values.back(), values.size(),
            goal.empty() ? "" : "   goal ", goal.c_str());
    }

    // The load of the machine over the last one, five and fifteen minutes.
    static std::string LoadAverage()
    {
        std::ifstream in("/proc/loadavg");
        std::string one, five, fifteen;
        in >> one >> five >> fifteen;
        return one + " " + five + " " + fifteen;
    }

    static double Millis(std::chrono::steady_clock::duration duration)
    {
        return std::chrono::duration<double, std::milli>(duration).count();
    }

    // The colour (0xRRGGBB) of one pixel of a picture of the device.
    static std::uint32_t PictureColour(const char16_t* path, int x, int y)
    {
        ce::Image image;
        if (!image.Load(path, ce::Image::FormatBmp))
            return 0;
        return image.pixels().pixels[static_cast<std::size_t>(y) * image.width() + x] & 0x00FFFFFF;
    }

private:
    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, double> m_run;
};
