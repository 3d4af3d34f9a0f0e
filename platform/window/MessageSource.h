#pragma once

namespace ce {

// Where the message that a window procedure is handling came from. A
// message from another process carries integers only: a handler that would
// read memory through an lParam must refuse one from outside.
enum class MessageSource { ThisProcess, OtherProcess };

// The source of the innermost message being handled on this thread; a
// direct call outside any message counts as this process.
MessageSource CurrentMessageSource();
bool MessageCameFromOutside();

}
