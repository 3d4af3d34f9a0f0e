#pragma once

#include "terminal/Failures.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace termctl {

// A mistake in how a command was called; reported with the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that could not do its work, and what was asked for that is not
// there: reported as they stand, as the functions that drive the terminal
// raise them.
using Failure = terminal::Failure;
using NotFound = terminal::NotFound;

// Exit codes of every command.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

// The words after the command's name: options ("--name value" or flags)
// taken out by name, positional words in order.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words);

    bool Flag(std::string_view name);
    std::optional<std::string> Option(std::string_view name);
    std::string Positional(std::string_view what);
    std::optional<std::string> OptionalPositional();
    // The words after "--", taken as they are.
    std::vector<std::string> Rest();
    bool WantsHelp() const;
    // Fails when words are left that no one asked for.
    void Finish() const;

private:
    std::vector<std::string> m_words;
};

// Decimal, or hexadecimal with 0x; fails with a usage error naming `what`.
long long ParseInteger(const std::string& text, std::string_view what);

// Bytes written as pairs of hexadecimal digits ("--hex" values), and back.
std::vector<std::uint8_t> ParseHexBytes(const std::string& text);
std::string HexText(const std::uint8_t* data, std::size_t size);
// A 32-bit word, signed or not (-1 and 0xFFFFFFFF are the same word).
long long ParseWord(const std::string& text, std::string_view what);

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(Arguments&);
};

}
