// The platform layer in one page: the game and the SDK reach each service through its accessor
// (platform::Network(), platform::Device(), ...); a test installs a double from fakes.h in place
// of the desktop implementation, and installing none brings the desktop one back.
#include <gtest/gtest.h>

#include <memory>

#include "platform/fakes.h"
#include "platform/platform.h"

namespace {

TEST(PlatformExample, ATestDoubleTakesTheDesktopServicesPlace) {
    auto offline = std::make_unique<platform::FakeReachability>();
    offline->reachable = false;  // a phone in a tunnel
    platform::InstallNetwork(std::move(offline));
    EXPECT_FALSE(platform::Network().IsReachable());

    platform::InstallNetwork(nullptr);  // the desktop probe again, made on next use
    EXPECT_EQ(dynamic_cast<platform::FakeReachability*>(&platform::Network()), nullptr);
}

}  // namespace
