#include "platform/window/DisplayBackend.h"

#include "platform/window/NullDisplay.h"

#include <mutex>

namespace ce {

namespace {

std::unique_ptr<DisplayBackend>& Slot()
{
    static std::unique_ptr<DisplayBackend> backend = std::make_unique<NullDisplay>();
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
