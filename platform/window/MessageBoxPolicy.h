#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace ce {

// Who answers MessageBoxW: the tests, by a fixed answer, by a handler, or
// by answering an open box later (from a timer or another thread) while
// its modal loop keeps handling messages; without a test policy the
// display's real box, and without a display a headless default. Every box
// is recorded with its caption and text.
class MessageBoxPolicy {
public:
    struct Record {
        int id { 0 };
        HWND owner { nullptr };
        WString caption;
        WString text;
        UINT type { 0 };
        int answer { 0 };
    };

    // Decides the answer when a box opens; 0 leaves it open.
    using Handler = std::function<int(const Record&)>;

    // Every box answered at once with `answer` (0: boxes stay open until
    // AnswerOpenBox). An answer that is not one of the box's buttons gives
    // the box's headless default instead.
    static void SetAnswer(int answer);
    static void SetHandler(Handler handler);
    // Back to the headless default: OK for MB_OK, No for MB_YESNO, Cancel
    // for the other kinds (nobody is there to agree); history cleared.
    static void Reset();

    // Answers the innermost open box; false when none is open.
    static bool AnswerOpenBox(int answer);
    // Answers the box with this id (a display's real box was answered).
    static bool Answer(int id, int answer);
    static std::vector<Record> OpenBoxes();
    static std::vector<Record> History();

    // For MessageBoxW: opens a box and gives its first answer (0: open).
    struct Box;
    static std::shared_ptr<Box> Open(const Record& record);
    static int AnswerOf(const std::shared_ptr<Box>& box);
    static void Close(const std::shared_ptr<Box>& box, int answer);
    static int DefaultAnswer(UINT type);
    static bool Fits(UINT type, int answer);
};

}
