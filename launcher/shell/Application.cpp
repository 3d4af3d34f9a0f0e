/*
 * Closes the single-instance mutex when the program's Application ends.
 */
#include "shell/Application.h"

#include "platform/core/HandleTable.h"

namespace launcher::shell {

Application::~Application()
{
    if (single_instance_mutex)
        CloseHandle(single_instance_mutex);
}

}
