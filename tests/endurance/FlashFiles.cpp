/*
 * Reads and writes whole host files, makes and fingerprints test contents, spots leftovers by name
 * and spoils INI text, keeping no state between calls. Pattern and Fingerprint depend on their
 * input alone, so a content can be made again from its key and compared by its hash.
 */
#include "FlashFiles.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace testing_support {

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Keeps only the bytes that arrived, should the file have shrunk since its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void Spit(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint64_t Fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull ^ bytes.size();
    std::size_t at = 0;
    // For 19 bytes, two words of eight are hashed, then three single bytes.
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; at < bytes.size(); ++at)
        hash = (hash ^ static_cast<unsigned char>(bytes[at])) * 1099511628211ull;
    return hash;
}

std::string Pattern(std::uint64_t key, std::size_t size)
{
    std::string bytes(size, '\0');
    // The 1 keeps key 0 from giving state 0, which the shifts would never leave.
    std::uint64_t state = key * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t at = 0; at < size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (std::size_t i = 0; i < 8 && at + i < size; ++i)
            bytes[at + i] = static_cast<char>(state >> (8 * i));
    }
    return bytes;
}

bool IsLeftover(const std::string& name)
{
    return name.ends_with(".old") || name.ends_with(".new");
}

std::string Spoilt(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::size_t equals = line.find('=');
        // Comments, sections and lines without '=' pass unchanged; "a=b=c" becomes "a =b=c".
        if (!line.empty() && line[0] != ';' && line[0] != '#' && line[0] != '[' && equals != std::string::npos)
            line = line.substr(0, equals) + " " + line.substr(equals);
        out += line + "\n";
    }
    // The loop ends each line with a newline, so the last one is taken back if the text had none.
    if (!text.ends_with("\n") && !out.empty())
        out.pop_back();
    return out;
}

}
