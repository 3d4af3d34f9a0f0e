/*
 * Copies the built middleware library into the current device root, loads it by its bare name and
 * looks up its two exported functions, throwing if either is missing. A device root must be set
 * first.
 */
#include "SampleMiddleware.h"

#include "platform/core/DeviceRoot.h"

#include <filesystem>
#include <stdexcept>

namespace testing_support {

SampleMiddleware::SampleMiddleware()
{
    std::filesystem::path folder = std::filesystem::path(ce::DeviceRoot::HostPath()) / "ResidentFlash/Quilmet/Launcher";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MIDDLEWARE_LIBRARY, folder / "MiddleWare.dll");
    m_module = LoadLibraryW(u"MiddleWare.dll");
    m_register = reinterpret_cast<LONG (*)(HWND)>(GetProcAddressW(m_module, u"RegisterClient"));
    m_deregister = reinterpret_cast<LONG (*)(LONG, LONG)>(GetProcAddressW(m_module, u"DeregisterClient"));
    if (!m_register || !m_deregister)
        throw std::runtime_error(
            "the sample middleware cannot be loaded (error " + std::to_string(GetLastError()) + ")");
}

SampleMiddleware::~SampleMiddleware()
{
    // The two function pointers lead into this module, so they must not be called after it is
    // released.
    FreeLibrary(m_module);
}

}
