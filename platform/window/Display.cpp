#include "platform/window/DisplayBackend.h"

#include "platform/window/NullDisplay.h"

namespace ce {

namespace {

std::unique_ptr<DisplayBackend>& Slot()
{
    // Never destroyed: threads still running at exit may use it.
    static auto& backend = *new std::unique_ptr<DisplayBackend>(std::make_unique<NullDisplay>());
    return backend;
}

}

DisplayBackend& Display::Backend()
{
    return *Slot();
}

void Display::Install(std::unique_ptr<DisplayBackend> backend)
{
    if (backend)
        Slot() = std::move(backend);
}

}
