// The properties another program puts on its window, of any bytes: the
// window is described only when it carries a class, its texts read as
// text (invalid UTF-8 as replacement characters, which then travels
// unchanged), and its process id is the low 32 bits of the number.
//
// Input: a selector byte (which properties are present), then the class,
// the title and the process id's bytes, separated by zero bytes.

#include "platform/core/CodePage.h"
#include "platform/core/WideString.h"
#include "platform/x11/WindowQuery.h"
#include "platform/x11/XConnection.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The next field up to a zero byte, or to the end.
std::string_view Field(std::string_view& rest)
{
    std::size_t end = rest.find('\0');
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return field;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    unsigned present = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::optional<std::string> class_name;
    std::optional<std::string> title;
    std::string_view class_field = Field(rest);
    std::string_view title_field = Field(rest);
    if (present & 1)
        class_name.emplace(class_field);
    if (present & 2)
        title.emplace(title_field);
    std::optional<unsigned long> pid;
    if (present & 4)
        pid = ce::XConnection::CardinalOf(std::vector<unsigned char>(rest.begin(), rest.end()));
    if (pid && *pid > 0xFFFFFFFFUL)
        std::abort();

    auto described = ce::DescribeFromProperties(42, class_name, title, pid);
    if (described.has_value() != class_name.has_value())
        std::abort();
    if (!described)
        return 0;
    if (described->window != 42 || described->pid != (pid ? *pid : 0))
        std::abort();
    // What was read once reads the same when another program copies it on.
    for (const ce::WString* text : { &described->class_name, &described->title }) {
        if (ce::WideFromUtf8(ce::Utf8FromWide(*text)) != *text)
            std::abort();
    }
    // A lookup by class and title, as FindWindow makes it.
    if (!ce::EqualsIgnoreCase(described->class_name, ce::FoldedCopy(described->class_name)))
        std::abort();
    return 0;
}
