#pragma once

// The command messages that reach the main window and the command codes of
// 1324, 2025 and 2026, each with its handler. ProgramController::HandleCommand
// walks these tables, and so do its tests.

#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"

#include <span>

namespace launcher::programs {

class ProgramController;

// A handler's result is HandleCommand's: 0 when a volume command refuses
// its value, 1 otherwise.
struct CommandMessage {
    UINT message;
    int (*run)(ProgramController& controller, WPARAM wParam, LPARAM lParam);
};

struct CommandCode {
    WPARAM code;
    int (*run)(ProgramController& controller, LPARAM lParam);
};

std::span<const CommandMessage> CommandMessages();
std::span<const CommandCode> CommandCodes();

}
