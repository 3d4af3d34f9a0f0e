/*
 * Fills the tables from which start-up and the volume bar later load their strings, icon and
 * accelerators by number, so it has to run before InitInstance.
 */
#include "shell/ProgramResources.h"

#include "platform/module/Resources.h"
#include "platform/window/Accelerators.h"

namespace launcher::shell {

void RegisterProgramResources()
{
    ce::Resources::RegisterString(kTitleString, u"Launcher");
    ce::Resources::RegisterString(kClassNameString, u"LAUNCHER");
    ce::Resources::RegisterIcon(kApplicationIcon);
    ce::Accelerators::RegisterResource(kAcceleratorTable,
        { { FVIRTKEY | FCONTROL, 'A', kCommandCtrlA }, { FVIRTKEY | FCONTROL, 'Q', kCommandCtrlQ } });
}

}
