#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace testing_support {

// A host file's bytes, read or written whole; empty when it cannot be read.
std::string Slurp(const std::filesystem::path& path);
void Spit(const std::filesystem::path& path, const std::string& bytes);

// Tells contents apart without keeping them.
std::uint64_t Fingerprint(const std::string& bytes);
// `size` bytes that differ for every key.
std::string Pattern(std::uint64_t key, std::size_t size);

// What the safe copy leaves beside a file it was replacing or creating.
bool IsLeftover(const std::string& name);

// The INI text with a blank before the first '=' of every key line: the
// launcher's rewrite takes it out again.
std::string Spoilt(const std::string& text);

// What a file may hold: one of these contents, or nothing at all.
struct Allowed {
    std::set<std::uint64_t> contents;
    bool may_be_missing { false };
};
// By path below the device root.
using Expected = std::map<std::string, Allowed>;

}
