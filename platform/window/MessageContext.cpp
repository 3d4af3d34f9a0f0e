/*
 * Runs window procedures on top of a per-thread stack of message contexts, whose top entry tells
 * MessageSourceOf whether the values it is asked about belong to the delivery being handled.
 */
#include "platform/window/MessageContext.h"

#include <vector>

namespace ce {

namespace {

constexpr std::size_t kMaxNesting = 64;
thread_local std::vector<MessageContext> t_contexts;

}

LRESULT CallProcedure(
    HWND hwnd, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam, const MessageContext& context)
{
    if (!proc || t_contexts.size() >= kMaxNesting)
        return 0;
    MessageContext& delivery = t_contexts.emplace_back(context);
    delivery.hwnd = hwnd;
    delivery.message = message;
    delivery.wParam = wParam;
    delivery.lParam = lParam;
    struct Pop {
        // Being a destructor, this also removes the entry when the procedure leaves by an
        // exception.
        ~Pop() { t_contexts.pop_back(); }
    } pop;
    return proc(hwnd, message, wParam, lParam);
}

MessageContext* CurrentMessageContext()
{
    // Use the pointer before the next nested CallProcedure: growing the vector can move its
    // entries.
    return t_contexts.empty() ? nullptr : &t_contexts.back();
}

MessageSource MessageSourceOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MessageContext* context = CurrentMessageContext();
    if (!context || context->hwnd != hwnd || context->message != message || context->wParam != wParam
        || context->lParam != lParam)
        return MessageSource::ThisProcess;
    return context->source;
}

}
