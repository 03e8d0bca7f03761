// The game's name for itself is part of what players keep: their data stays in
// $XDG_DATA_HOME/pinwood and the services know the game by its bundle identifier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/application.h"
#include "engine/runtime.h"
#include "game/product.h"
#include "tests/support/test_dir.h"

namespace {

TEST(ProductTest, PlayersDataAndIdentityStayWhereTheyWere) {
    const auto xdg = pinwood_test::FreshDir("product_test", "xdg");
    std::optional<std::string> old;
    if (const char* v = std::getenv("XDG_DATA_HOME")) old = v;
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    {
        engine::Runtime rt(std::make_unique<engine::ManualClock>(), pinwood::GameApplicationInfo());
        EXPECT_EQ(engine::Application::PersistentDataPath(), (xdg / "pinwood").string());
        EXPECT_EQ(engine::Application::ProductName(), "Pinwood");
        EXPECT_EQ(engine::Application::Identifier(), "com.pinwood.game");
    }
    {
        // --data-dir overrides the folder.
        engine::Runtime rt(std::make_unique<engine::ManualClock>(),
                           pinwood::GameApplicationInfo((xdg / "elsewhere").string()));
        EXPECT_EQ(engine::Application::PersistentDataPath(), (xdg / "elsewhere").string());
    }
    if (old)
        setenv("XDG_DATA_HOME", old->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
