/*
 * Turns the command line into a PanelOptions in three stages: defaults from the two variables,
 * then the words in order, then the checks on what must be there. A later word overrides an
 * earlier one and the variables. The first mistake ends the parse with its reason in error.
 */
#include "PanelOptions.h"

#include <charconv>

namespace panel {

namespace {

// Both numbers must fill their side of the comma: "12,-5" is taken, while "12, 5" and "1,2,3" are
// not.
std::optional<POINT> ParsePoint(const std::string& text)
{
    std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    POINT point {};
    auto [x_end, x_error] = std::from_chars(text.data(), text.data() + comma, point.x);
    auto [y_end, y_error]
        = std::from_chars(text.data() + comma + 1, text.data() + text.size(), point.y);
    if (x_error != std::errc() || y_error != std::errc() || x_end != text.data() + comma
        || y_end != text.data() + text.size())
        return std::nullopt;
    return point;
}

}

std::optional<PanelOptions> PanelOptions::Parse(
    const std::vector<std::string>& words, const char* root_variable, const char* display_variable, std::string& error)
{
    PanelOptions options;
    if (root_variable)
        options.root = root_variable;
    if (display_variable)
        options.own_display = display_variable;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--help" || word == "-h") {
            options.help = true;
            // Returns before the checks below, so help works without a device root or a display.
            return options;
        }
        // Options other than help take a value, so a last word standing alone is wrong whatever it
        // is.
        if (i + 1 >= words.size()) {
            error = word.starts_with("--") ? word + " needs a value" : "unexpected argument \"" + word + "\"";
            return std::nullopt;
        }
        // The next word is the value as it stands, even when it begins with dashes.
        const std::string& value = words[++i];
        if (word == "--root") {
            options.root = value;
        } else if (word == "--terminal") {
            options.terminal_display = value;
        } else if (word == "--at") {
            std::optional<POINT> at = ParsePoint(value);
            if (!at) {
                error = "--at: \"" + value + "\" is not X,Y";
                return std::nullopt;
            }
            options.at = *at;
        } else if (word == "--sample") {
            options.sample = value;
        } else if (word == "--card") {
            options.card = value;
        } else if (word == "--shots") {
            options.shots = value;
        } else {
            error = "unexpected argument \"" + word + "\"";
            return std::nullopt;
        }
    }
    if (options.root.empty()) {
        error = "no device root (give --root DIR or set CE_ROOT)";
        return std::nullopt;
    }
    if (options.own_display.empty()) {
        error = "no display for the panel (set DISPLAY)";
        return std::nullopt;
    }
    if (options.terminal_display.empty())
        options.terminal_display = options.own_display;
    return options;
}

}
