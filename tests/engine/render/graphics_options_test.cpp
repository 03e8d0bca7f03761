// Graphics options from the environment: a run goes headless when forced or when there is no
// display, and says which, so the app can tell the user why it did not open a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/render/graphics.h"

using namespace engine;

namespace {

// Sets (or unsets) one environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(GraphicsOptionsTest, HeadlessWhenForcedOrWithoutADisplayAndSaysWhy) {
    const struct {
        const char* force;
        const char* display;
        const char* wayland;
        bool headless;
        const char* reason;
    } cases[] = {
        {nullptr, ":0", nullptr, false, ""},
        {nullptr, nullptr, "wayland-0", false, ""},
        {nullptr, nullptr, nullptr, true, "no display"},
        {nullptr, "", "", true, "no display"},  // set but empty is no display
        {"1", ":0", nullptr, true, "PINWOOD_HEADLESS=1"},
        {"1", nullptr, nullptr, true, "PINWOOD_HEADLESS=1"},
        {"0", ":0", nullptr, false, ""},
        {"0", nullptr, nullptr, true, "no display"},  // 0 does not conjure a display
        {"", ":0", nullptr, false, ""},
    };
    for (const auto& c : cases) {
        ScopedEnv force("PINWOOD_HEADLESS", c.force);
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        const GraphicsOptions o = GraphicsOptions::FromEnvironment();
        const std::string where = std::string("PINWOOD_HEADLESS=") + (c.force ? c.force : "(unset)") +
                                  " DISPLAY=" + (c.display ? c.display : "(unset)") +
                                  " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : "(unset)");
        EXPECT_EQ(o.headless, c.headless) << where;
        EXPECT_EQ(o.headlessReason, c.reason) << where;
    }
}

}  // namespace
