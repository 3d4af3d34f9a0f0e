#pragma once

#include "ui/Control.h"

namespace launcher::ui {

// A tappable control: it tells whether a point lies on it, and carries out
// its command id when a tap on it is complete.
class ButtonBase : public Control {
public:
    virtual bool HitTest(int x, int y) = 0;
    virtual void OnClick() = 0;
    virtual void SetCommandId(int commandId) { m_command_id = commandId; }
    virtual int GetCommandId() const { return m_command_id; }

protected:
    // The number handed to the program controller on a click.
    int m_command_id { 0 };
};

}
