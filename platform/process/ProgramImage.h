#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

#include <string>
#include <vector>

namespace ce {

// The host program stored at a CE path, and how to start it. The device
// has no mode bits, so neither does this: a script with "#!" is handed to
// its interpreter, and an executable whose host mode bits say it may not
// run is run from a copy in memory.
class ProgramImage {
public:
    // The CE path as ShellExecuteExW takes it: absolute, from the root, or a
    // bare name looked up in "\Windows"; one pair of surrounding quotes is
    // dropped. False, with the last error set, when no program is there.
    bool Find(WStringView file);

    const std::string& host_path() const { return m_host_path; }
    // The path with the case the files have: "\ResidentFlash\VXRoad\VXRoad.exe".
    const WString& ce_path() const { return m_ce_path; }
    // "VXRoad.exe", as the process list names it.
    WString exe_name() const;

    bool is_script() const { return !m_interpreter.empty(); }
    // A script's "#!" line: the interpreter and at most one argument.
    const std::vector<std::string>& interpreter() const { return m_interpreter; }
    // Whether the host lets this process run the file as it is.
    bool host_runnable() const { return m_host_runnable; }

private:
    bool ReadHead();

    std::string m_host_path;
    WString m_ce_path;
    std::vector<std::string> m_interpreter;
    bool m_host_runnable { false };
};

}
