#pragma once

#include "platform/core/WideString.h"

#include <vector>

namespace ce {

// A CE path taken apart: absolute, backslash-separated, no drive letter. A
// path without a leading backslash is taken from the root too (CE has no
// current folder); "/" is accepted as a separator, "." and ".." are folded
// away and can never climb above the root.
class CePath {
public:
    // False, with the last error set, for a path that cannot name anything:
    // empty (ERROR_PATH_NOT_FOUND), a character that no name may hold
    // (ERROR_INVALID_NAME), or longer than MAX_PATH - 1 characters
    // (ERROR_FILENAME_EXCED_RANGE). Wildcards are allowed in the last
    // component only when `allow_wildcards` is set.
    bool Parse(WStringView path, bool allow_wildcards = false);

    const std::vector<WString>& components() const { return m_components; }
    bool IsRoot() const { return m_components.empty(); }
    const WString& leaf() const { return m_components.back(); }

    // "\a\b" form.
    WString ToString() const;

private:
    std::vector<WString> m_components;
};

// True when `name` matches a Win32 wildcard pattern ('*' and '?'), without
// regard to case. "*.*" matches every name, with or without a dot.
bool MatchesWildcard(WStringView pattern, WStringView name);
bool HasWildcards(WStringView text);

}
