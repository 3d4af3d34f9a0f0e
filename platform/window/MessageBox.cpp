#include "platform/core/Clock.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"

// A modal box: until it is answered, the caller's thread keeps handling
// every message of its queue (sent ones, posts, paints and timers), as the
// dialog loop of Win32 does. WM_QUIT ends the box and is posted again for
// the loop outside.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    ce::MessageBoxPolicy::Record record;
    record.owner = owner;
    record.caption = caption ? ce::WString(caption) : ce::WString(u"Error");
    record.text = text ? ce::WString(text) : ce::WString();
    record.type = type;
    auto box = ce::MessageBoxPolicy::Open(record);
    auto queue = ce::MessageQueue::Current();
    bool quit = false;
    int quit_code = 0;
    int answer = 0;
    while ((answer = ce::MessageBoxPolicy::AnswerOf(box)) == 0) {
        MSG msg;
        if (queue->Take(msg, nullptr, 0, 0, PM_REMOVE, false)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quit_code = static_cast<int>(msg.wParam);
                answer = ce::MessageBoxPolicy::DefaultAnswer(type);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        // Sleep until a message comes, a timer is due or the box is answered.
        queue->WaitForWake(queue->NextTimerDue());
    }
    ce::MessageBoxPolicy::Close(box, answer);
    if (quit)
        PostQuitMessage(quit_code);
    return answer;
}
