/*
 * Keeps a command's words in one vector that shrinks as they are read. Flag, Option, the
 * positional calls and Rest each erase what they return, so whatever Finish still finds is a word
 * nobody asked for. The parsers below turn single words into numbers or bytes. Bad input throws
 * UsageError throughout.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace termctl {

Arguments::Arguments(std::vector<std::string> words)
    : m_words(std::move(words))
{
}

bool Arguments::Flag(std::string_view name)
{
    // Erases the first match only, so a flag given twice leaves one behind for Finish to refuse.
    auto it = std::find(m_words.begin(), m_words.end(), name);
    if (it == m_words.end())
        return false;
    m_words.erase(it);
    return true;
}

std::optional<std::string> Arguments::Option(std::string_view name)
{
    auto it = std::find(m_words.begin(), m_words.end(), name);
    if (it == m_words.end())
        return std::nullopt;
    if (it + 1 == m_words.end())
        throw UsageError(std::string(name) + " needs a value");
    // The value is taken whatever it looks like, so "--rssi -70" works. It is copied out first
    // because erase invalidates the iterator.
    std::string value = *(it + 1);
    m_words.erase(it, it + 2);
    return value;
}

std::string Arguments::Positional(std::string_view what)
{
    std::optional<std::string> word = OptionalPositional();
    if (!word)
        throw UsageError(std::string(what) + " is missing");
    return *word;
}

std::optional<std::string> Arguments::OptionalPositional()
{
    // Unknown options are stepped over and stay in the vector, where Finish will name them.
    for (auto it = m_words.begin(); it != m_words.end(); ++it) {
        // A lone "-" or a negative number is a word, not an option.
        bool option = it->size() > 1 && (*it)[0] == '-' && !((*it)[1] >= '0' && (*it)[1] <= '9');
        if (!option) {
            std::string word = *it;
            m_words.erase(it);
            return word;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Arguments::Rest()
{
    auto it = std::find(m_words.begin(), m_words.end(), "--");
    if (it == m_words.end())
        return {};
    // The "--" itself is dropped; with nothing after it the result is empty.
    std::vector<std::string> rest(it + 1, m_words.end());
    m_words.erase(it, m_words.end());
    return rest;
}

bool Arguments::WantsHelp() const
{
    // Words after "--" belong to someone else.
    auto end = std::find(m_words.begin(), m_words.end(), "--");
    return std::find(m_words.begin(), end, "--help") != end || std::find(m_words.begin(), end, "-h") != end;
}

void Arguments::Finish() const
{
    if (!m_words.empty())
        throw UsageError("unexpected argument \"" + m_words.front() + "\"");
}

long long ParseInteger(const std::string& text, std::string_view what)
{
    if (text.empty())
        throw UsageError(std::string(what) + " is empty");
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x10" gives 16, "10" gives 10.
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0') {
        // Values above the signed range, such as 0xFFFFFFFF words, are fine.
        errno = 0;
        unsigned long long unsigned_value = std::strtoull(text.c_str(), &end, 0);
        // strtoull accepts a minus sign and wraps the value, so negative text that strtoll refused
        // is turned away here.
        if (errno != 0 || end == nullptr || *end != '\0' || text[0] == '-')
            throw UsageError(std::string(what) + " \"" + text + "\" is not a number");
        value = static_cast<long long>(unsigned_value);
    }
    return value;
}

}

namespace termctl {

long long ParseWord(const std::string& text, std::string_view what)
{
    long long value = ParseInteger(text, what);
    // Covers both readings of 32 bits, from -2147483648 to 4294967295; callers cast the result
    // down.
    if (value < -0x80000000LL || value > 0xFFFFFFFFLL)
        throw UsageError(std::string(what) + " \"" + text + "\" does not fit 32 bits");
    return value;
}

std::vector<std::uint8_t> ParseHexBytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw UsageError("--hex needs an even number of digits");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        // Checked first because stoul alone would accept a pair such as "+f" or " f".
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw UsageError("--hex: \"" + pair + "\" is not a hexadecimal byte");
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

std::string HexText(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0x1F becomes "1" and then "f".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

}
