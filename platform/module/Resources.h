#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowTypes.h"

namespace ce {

// The string and icon resources of the program. The device keeps them in
// the executable; here the program registers them under their ids at start
// (as it registers its accelerator tables, Accelerators::RegisterResource),
// and LoadStringW and LoadIconW find them there.
class Resources {
public:
    static void RegisterString(UINT id, WStringView text);
    // The launcher's windows have no caption, so an icon is known by its id
    // alone: the class that names it gets a handle, nothing draws it.
    static void RegisterIcon(WORD id);

    // Whether `instance` names the program, whose resources these are: its
    // instance handle, or null.
    static bool BelongToProgram(HINSTANCE instance);

    // The text of a string resource, or null when there is none. Like a
    // resource in an executable it stays in place for the life of the
    // process, also when the id is registered again.
    static const WString* String(UINT id);

    // The shared handle of a program icon or of a system icon; null when
    // there is none.
    static HICON ProgramIcon(LPCWSTR name);
    static HICON SystemIcon(LPCWSTR name);
};

}
