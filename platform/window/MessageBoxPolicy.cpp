/*
 * Decides how a message box is answered, with the open boxes and the history of closed ones in one
 * process-wide state behind one mutex. Open registers a box, then asks the handler if one is set,
 * else uses the fixed answer, else tries the display and last the headless default. A box left at
 * 0 stays open until Answer or AnswerOpenBox stores a value, where AnswerOf reads it, and wakes
 * the queue of the thread that opened it. Close moves the box from the open list to the history.
 */
#include "platform/window/MessageBoxPolicy.h"

#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageQueue.h"

#include <algorithm>
#include <mutex>

namespace ce {

struct MessageBoxPolicy::Box {
    Record record;
    int answer { 0 };
    bool on_display { false };
    // Weak, so that an open box does not keep the queue of an ended thread alive.
    std::weak_ptr<MessageQueue> queue;
};

namespace {

struct State {
    std::mutex mutex;
    int answer { -1 }; // -1: the headless default
    MessageBoxPolicy::Handler handler;
    std::vector<std::shared_ptr<MessageBoxPolicy::Box>> open;
    std::vector<MessageBoxPolicy::Record> history;
    int next_id { 1 };
};

State& Shared()
{
    // Allocated and never freed, so threads still running at exit can use it.
    static State& state = *new State;
    return state;
}

}

void MessageBoxPolicy::SetAnswer(int answer)
{
    std::lock_guard lock(Shared().mutex);
    Shared().answer = answer;
    // Open prefers a handler to the fixed answer, so one left in place would hide the new answer.
    Shared().handler = nullptr;
}

void MessageBoxPolicy::SetHandler(Handler handler)
{
    std::lock_guard lock(Shared().mutex);
    Shared().handler = std::move(handler);
}

void MessageBoxPolicy::Reset()
{
    // Open boxes and next_id are left alone: a box that outlives the reset can still be answered,
    // and its id stays unique.
    std::lock_guard lock(Shared().mutex);
    Shared().answer = -1;
    Shared().handler = nullptr;
    Shared().history.clear();
}

int MessageBoxPolicy::DefaultAnswer(UINT type)
{
    // The mask drops the icon and modality bits: MB_YESNO | MB_ICONERROR counts as MB_YESNO.
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

bool MessageBoxPolicy::Fits(UINT type, int answer)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return answer == IDOK;
    case MB_OKCANCEL:
        return answer == IDOK || answer == IDCANCEL;
    case MB_YESNO:
        return answer == IDYES || answer == IDNO;
    case MB_YESNOCANCEL:
        return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    default:
        return answer == IDOK || answer == IDCANCEL;
    }
}

std::shared_ptr<MessageBoxPolicy::Box> MessageBoxPolicy::Open(const Record& record)
{
    auto box = std::make_shared<Box>();
    box->record = record;
    box->queue = MessageQueue::Current();
    Handler handler;
    int answer = 0;
    {
        std::lock_guard lock(Shared().mutex);
        // The id is given and the box registered before the handler or display is asked, so that
        // either can already answer it by id.
        box->record.id = Shared().next_id++;
        handler = Shared().handler;
        answer = Shared().answer;
        Shared().open.push_back(box);
    }
    // The handler and the display run unlocked: they may answer, or open
    // boxes of their own.
    if (handler) {
        answer = handler(box->record);
    } else if (answer < 0) {
        box->on_display
            = Display::MessageBoxes().Show(box->record.id, record.owner, record.caption, record.text, record.type);
        answer = box->on_display ? 0 : DefaultAnswer(record.type);
    }
    // Zero is not written back, so an answer that another thread stored while the lock was free
    // survives.
    if (answer != 0) {
        std::lock_guard lock(Shared().mutex);
        // IDCANCEL for an MB_YESNO box does not fit, for example, and becomes IDNO.
        box->answer = Fits(record.type, answer) ? answer : DefaultAnswer(record.type);
    }
    return box;
}

int MessageBoxPolicy::AnswerOf(const std::shared_ptr<Box>& box)
{
    std::lock_guard lock(Shared().mutex);
    return box->answer;
}

void MessageBoxPolicy::Close(const std::shared_ptr<Box>& box, int answer)
{
    if (box->on_display)
        Display::MessageBoxes().Hide(box->record.id);
    std::lock_guard lock(Shared().mutex);
    std::erase(Shared().open, box);
    Record record = box->record;
    record.answer = answer;
    Shared().history.push_back(record);
}

bool MessageBoxPolicy::Answer(int id, int answer)
{
    std::shared_ptr<Box> box;
    {
        std::lock_guard lock(Shared().mutex);
        auto it = std::find_if(
            Shared().open.begin(), Shared().open.end(), [id](const auto& open) { return open->record.id == id; });
        if (it == Shared().open.end())
            return false;
        box = *it;
        box->answer = Fits(box->record.type, answer) ? answer : DefaultAnswer(box->record.type);
    }
    // The answer is stored before the wake, so the woken thread finds it.
    if (auto queue = box->queue.lock())
        queue->Wake();
    return true;
}

bool MessageBoxPolicy::AnswerOpenBox(int answer)
{
    std::shared_ptr<Box> box;
    {
        std::lock_guard lock(Shared().mutex);
        if (Shared().open.empty())
            return false;
        // Boxes are appended as they open, so the last one is the innermost.
        box = Shared().open.back();
        box->answer = Fits(box->record.type, answer) ? answer : DefaultAnswer(box->record.type);
    }
    if (auto queue = box->queue.lock())
        queue->Wake();
    return true;
}

std::vector<MessageBoxPolicy::Record> MessageBoxPolicy::OpenBoxes()
{
    std::lock_guard lock(Shared().mutex);
    std::vector<Record> records;
    for (const auto& box : Shared().open)
        records.push_back(box->record);
    return records;
}

std::vector<MessageBoxPolicy::Record> MessageBoxPolicy::History()
{
    std::lock_guard lock(Shared().mutex);
    return Shared().history;
}

}
