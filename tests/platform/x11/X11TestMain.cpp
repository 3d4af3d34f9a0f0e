#include "XvfbServer.h"

#include "platform/window/NullDisplay.h"
#include "platform/x11/X11Display.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test of the program runs on one private X server, with the X11
// display installed as a program of the terminal installs it.
class XDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_server = std::make_unique<testing_support::XvfbServer>();
        ASSERT_TRUE(ce::X11Display::InstallIfAvailable()) << "cannot open " << m_server->display();
    }
    void TearDown() override
    {
        ce::Display::Install(std::make_unique<ce::NullDisplay>());
        m_server.reset();
    }

private:
    std::unique_ptr<testing_support::XvfbServer> m_server;
};

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment);
    return RUN_ALL_TESTS();
}
