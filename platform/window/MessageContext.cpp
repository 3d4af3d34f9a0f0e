#include "platform/window/MessageContext.h"

#include <vector>

namespace ce {

namespace {

constexpr std::size_t kMaxNesting = 64;
thread_local std::vector<MessageContext> t_contexts;

}

LRESULT CallProcedure(HWND hwnd, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam,
    const MessageContext& context)
{
    if (!proc || t_contexts.size() >= kMaxNesting)
        return 0;
    t_contexts.push_back(context);
    struct Pop {
        ~Pop() { t_contexts.pop_back(); }
    } pop;
    return proc(hwnd, message, wParam, lParam);
}

MessageContext* CurrentMessageContext()
{
    return t_contexts.empty() ? nullptr : &t_contexts.back();
}

MessageSource CurrentMessageSource()
{
    const MessageContext* context = CurrentMessageContext();
    return context ? context->source : MessageSource::ThisProcess;
}

bool MessageCameFromOutside()
{
    return CurrentMessageSource() == MessageSource::OtherProcess;
}

}
