/*
 * Brings CE paths into one normal form and matches names against wildcard patterns. Parse reduces
 * a path from left to right to a list of components, so dots and repeated or mixed separators are
 * gone before the length is measured, and ToString joins the list with backslashes. When Parse
 * fails, it sets the last error and leaves the list empty.
 */
#include "platform/files/CePath.h"

#include "platform/core/LastError.h"

namespace ce {

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsForbidden(char16_t c)
{
    // The wildcards are not listed here, because Parse allows or refuses them by their position.
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|';
}

}

bool HasWildcards(WStringView text)
{
    return text.find_first_of(u"*?") != WStringView::npos;
}

bool CePath::Parse(WStringView path, bool allow_wildcards)
{
    m_components.clear();
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i]))
            ++i;
        std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i]))
            ++i;
        if (i == start)
            break;
        WStringView part = path.substr(start, i - start);
        if (part == u".")
            continue;
        // At the root there is nothing to go up to, so `..` stays there: `\a\..\..\b` becomes
        // `\b`.
        if (part == u"..") {
            if (!m_components.empty())
                m_components.pop_back();
            continue;
        }
        // Wildcards may stand only in the last component. Separators after it do not count, so
        // `\a\*.txt\` still passes where wildcards are allowed.
        bool last = true;
        for (std::size_t k = i; k < path.size(); ++k) {
            if (!IsSeparator(path[k])) {
                last = false;
                break;
            }
        }
        for (char16_t c : part) {
            bool wildcard = c == u'*' || c == u'?';
            if (IsForbidden(c) || (wildcard && !(allow_wildcards && last))) {
                m_components.clear();
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        m_components.emplace_back(part);
    }
    // Counts what ToString would give: one separator for each component, or a single one for the
    // root. The limit of MAX_PATH - 1 leaves room for the terminating null.
    std::size_t length = m_components.empty() ? 1 : 0;
    for (const WString& component : m_components)
        length += component.size() + 1;
    if (length > MAX_PATH - 1) {
        m_components.clear();
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// An empty list reads as the root, also after a failed Parse, so callers must go by what Parse
// returned.
WString CePath::ToString() const
{
    if (m_components.empty())
        return u"\\";
    WString out;
    for (const WString& component : m_components) {
        out.push_back(u'\\');
        out += component;
    }
    return out;
}

bool MatchesWildcard(WStringView pattern, WStringView name)
{
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // Iterative match with backtracking to the last '*'.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = WStringView::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first takes nothing; each later mismatch lets it take one more character.
            // With `*ab` on `aab`, b fails against the second a, the star takes the first a, and
            // `ab` matches the rest.
            star = p++;
            resume = n;
        } else if (star != WStringView::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    // A trailing ".*" also matches a name without a dot, as on Win32.
    if (p + 2 == pattern.size() && pattern[p] == u'.' && pattern[p + 1] == u'*')
        return true;
    return p == pattern.size();
}

}
