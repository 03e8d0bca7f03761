// Application facts: an application names itself and its data folder; the engine's defaults are
// placeholders, and a data folder name that is not one plain name falls back with an error line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "tests/support/test_dir.h"

using namespace engine;

namespace {

// Points XDG_DATA_HOME at a fresh folder while it lives.
class XdgDataHome {
  public:
    explicit XdgDataHome(const std::filesystem::path& dir) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~XdgDataHome() {
        if (old_)
            setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

  private:
    std::optional<std::string> old_;
};

TEST(ApplicationTest, FactsAndDataFolderComeFromTheApplicationInfo) {
    const auto xdg = pinwood_test::FreshDir("application_test", "xdg");
    XdgDataHome home(xdg);
    struct Case {
        const char* folder;
        const char* expected;  // folder created under XDG_DATA_HOME
        bool error;
    };
    const Case cases[] = {{"wood-shop", "wood-shop", false},
                          {"", "untitled", true},
                          {"..", "untitled", true},
                          {"a/b", "untitled", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("folder '") + c.folder + "'");
        ApplicationInfo app;
        app.productName = "Wood Shop";
        app.identifier = "com.example.woodshop";
        app.dataFolderName = c.folder;
        LogCapture log;
        Runtime rt(std::make_unique<ManualClock>(), app);
        EXPECT_EQ(Application::ProductName(), "Wood Shop");
        EXPECT_EQ(Application::Identifier(), "com.example.woodshop");
        EXPECT_EQ(Application::PersistentDataPath(), (xdg / c.expected).string());
        EXPECT_TRUE(std::filesystem::is_directory(xdg / c.expected));
        EXPECT_EQ(log.Count(LogChannel::Error), c.error ? 1u : 0u);
    }

    // A data directory given outright wins over the folder name.
    ApplicationInfo app;
    app.dataDirectory = (xdg / "given").string();
    app.dataFolderName = "ignored";
    Runtime rt(std::make_unique<ManualClock>(), app);
    EXPECT_EQ(Application::PersistentDataPath(), (xdg / "given").string());
    EXPECT_FALSE(std::filesystem::exists(xdg / "ignored"));
}

}  // namespace
