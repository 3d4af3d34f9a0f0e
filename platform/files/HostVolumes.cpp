/*
 * Keeps one process-wide list that binds top-level CE folder names to host folders, and translates
 * between the two. Bind replaces the list, Find looks a name up in it, and CePathOf goes the other
 * way, from a host path to a CE path. Present consults the kernel's mount table, but only for the
 * card volume. The list has no lock, so Bind must be done before other threads read it.
 */
#include "platform/files/HostVolumes.h"

#include "platform/core/DeviceRoot.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ce {

namespace {

std::vector<HostVolumes::Volume>& Volumes()
{
    // Allocated once and never freed, so code still running during exit can use the list.
    static std::vector<HostVolumes::Volume>& volumes = *new std::vector<HostVolumes::Volume>;
    return volumes;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as
// three octal digits after a backslash.
std::string Unescaped(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" gives 4 * 8 + 0 = 32, a blank. A
        // shorter or non-octal run is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            bool octal = true;
            for (std::size_t j = 1; j <= 3; ++j) {
                char c = field[i + j];
                octal = octal && c >= '0' && c <= '7';
                value = value * 8 + (c - '0');
            }
            if (octal) {
                text.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        text.push_back(field[i]);
    }
    return text;
}

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::optional<WString> CeBelow(const std::string& host_path, const std::string& base, WStringView prefix)
{
    // The base must end at a component boundary, or "/mnt/sd" would also claim "/mnt/sdcard". A
    // path equal to the base passes and yields the prefix alone.
    if (base.empty() || host_path.compare(0, base.size(), base) != 0
        || (host_path.size() > base.size() && host_path[base.size()] != '/'))
        return std::nullopt;
    std::string below = host_path.substr(base.size());
    for (char& c : below) {
        if (c == '/')
            c = '\\';
    }
    return WString(prefix) + WideFromUtf8(below);
}

}

void HostVolumes::Bind(std::vector<Volume> volumes)
{
    for (Volume& volume : volumes) {
        // CeBelow expects the separator right after the base, so a trailing slash here would stop
        // paths below the folder from matching.
        while (volume.host_path.size() > 1 && volume.host_path.back() == '/')
            volume.host_path.pop_back();
    }
    Volumes() = std::move(volumes);
}

const std::vector<HostVolumes::Volume>& HostVolumes::Bound()
{
    return Volumes();
}

const HostVolumes::Volume* HostVolumes::Find(WStringView name)
{
    // The result points into the shared list and dangles once Bind replaces it.
    for (const Volume& volume : Volumes()) {
        if (EqualsIgnoreCase(volume.name, name))
            return &volume;
    }
    return nullptr;
}

bool HostVolumes::IsMountPoint(const std::string& host_path, std::string_view mountinfo)
{
    while (!mountinfo.empty()) {
        std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        // ID, parent ID, major:minor, root, mount point, ...
        std::size_t begin = 0;
        // Each pass steps over one blank, so four passes leave `begin` at the fifth field; a line
        // with fewer fields is skipped.
        for (int field = 0; field < 4 && begin != std::string_view::npos; ++field) {
            begin = line.find(' ', begin);
            if (begin != std::string_view::npos)
                ++begin;
        }
        if (begin == std::string_view::npos)
            continue;
        std::string_view point = line.substr(begin, line.find(' ', begin) - begin);
        if (Unescaped(point) == host_path)
            return true;
    }
    return false;
}

bool HostVolumes::Present(const Volume& volume)
{
    if (!EqualsIgnoreCase(volume.name, kCardVolume))
        return true;
    std::ifstream in("/proc/self/mountinfo");
    std::string mountinfo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The kernel lists resolved paths, so a folder configured through a symbolic link has to be
    // resolved before the comparison.
    return IsMountPoint(Canonical(volume.host_path), mountinfo);
}

std::optional<WString> HostVolumes::CePathOf(const std::string& host_path)
{
    for (const Volume& volume : Volumes()) {
        // Volumes are tried before the root, so a volume folder that lies inside the device root
        // still gets its volume name.
        if (auto path = CeBelow(host_path, volume.host_path, WString(u"\\") + volume.name))
            return path;
    }
    return CeBelow(host_path, DeviceRoot::HostPath(), u"");
}

}
