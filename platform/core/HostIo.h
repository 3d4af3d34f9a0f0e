#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Host file helpers shared by every part of the layer that keeps files on
// the host: the file API, stdio, the host state files and the logs.
namespace ce {

// Writes every byte, going on after short writes and interruptions; false
// (errno set) when a write fails.
bool WriteAll(int fd, const void* data, std::size_t size);
bool WriteAll(int fd, std::string_view bytes);

// Reads from the descriptor's position to its end, going on after
// interruptions; false (errno set) when a read fails, and (errno EFBIG)
// when there is more than `max_bytes`.
bool ReadAll(int fd, std::string& content, std::size_t max_bytes = std::string::npos);

// Makes a folder's entries durable (after a rename or a create).
void SyncFolder(const std::string& host_folder);

// Calls `visit` with the name of each entry of a host folder, "." and ".."
// left out, in the order the host lists them; false when the folder cannot
// be read.
bool ForEachHostEntry(const std::string& host_folder, const std::function<void(const char* name)>& visit);

}
