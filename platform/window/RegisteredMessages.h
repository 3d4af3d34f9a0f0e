#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace ce {

// The numbers of registered window messages (RegisterWindowMessageW). As
// on the device, where the table is system-wide, a name has the same
// number in every process of one device root: the table is the file
// ROOT/.device/messages, one name a line in the order they were first
// registered, numbered from kFirst in that order. Lines are only ever
// added, under the host state lock "messages.lock", so a process keeps
// what it has read.
// Without a device root the table is the process's own.
class RegisteredMessages {
public:
    // The terminal's programs send some numbers of the registered range
    // as plain numbers (49162, the SD-card error): registered numbers
    // start above those, so that one is never taken for the other.
    static constexpr UINT kFirst = 0xC100;
    static constexpr UINT kLast = 0xFFFF;
    // A name is an atom of the system's table on the device: at most 255
    // characters.
    static constexpr std::size_t kMaxName = 255;
    static constexpr const char* kTableName = "messages";

    // The process's table.
    static RegisteredMessages& Instance();

    // The same name, without regard to case, gives the same number. 0 with
    // the last error set for an empty name, one with a line break or one
    // longer than kMaxName, when the table is full (every number of the
    // range is taken, as names from other programs can take them: the
    // table then stays as it is) or cannot be read or written.
    UINT Register(WStringView name);
    // The name as it was first registered; none for another number.
    std::optional<WString> NameOf(UINT message);

private:
    // Reads what other processes added since the last look (lock held).
    bool CatchUp(int fd);
    void Learn(const WString& name);
    // A new device root has a table of its own.
    void ForgetOtherRoots();

    std::mutex m_mutex;
    std::uint64_t m_root_generation { 0 };
    std::map<WString, UINT> m_numbers; // by folded name
    std::map<UINT, WString> m_names;
    // How much of the table file has been read.
    std::uint64_t m_read { 0 };
    std::string m_partial_line;
};

}
