// The web console as the emulator serves it: the page with the admin token written in, its style
// and script, nothing else under its folder, and headers that keep the page to itself.

#include <gtest/gtest.h>

#include "emulator_fixture.h"

namespace {

using pinwood_test::EmulatorTest;

TEST_F(EmulatorTest, ConsolePageCarriesTheAdminTokenAndKeepsItToItself) {
    Start();
    const std::string token = emulator_->AdminToken();
    // The three spellings of the address have to give the same page, each with the token written
    // in, since the script sends that token in its X-Emulator-Token header.
    for (const char* path : {"/_emulator/ui", "/_emulator/ui/", "/_emulator/ui/index.html"}) {
        SCOPED_TRACE(path);
        const vesk::emulator::ClientReply page = client_->Get(path);
        ASSERT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("<meta name=\"emulator-token\" content=\"" + token + "\">"),
                  std::string::npos);
        EXPECT_EQ(page.body.find("{{admin_token}}"), std::string::npos) << "every mark is replaced";
        EXPECT_NE(page.headers.find("Content-Type: text/html"), std::string::npos) << page.headers;
        // The page holds the admin token, so no-store keeps it out of caches, and frame-ancestors
        // 'none' stops other pages from showing it in a frame.
        EXPECT_NE(page.headers.find("Cache-Control: no-store"), std::string::npos) << page.headers;
        EXPECT_NE(page.headers.find("frame-ancestors 'none'"), std::string::npos) << page.headers;
    }
    EXPECT_EQ(Admin("GET", "requests"), pinwood_test::Json::array()) << "the console's files are not logged";
}

TEST_F(EmulatorTest, ConsoleServesItsOwnFilesOnly) {
    Start();
    struct Case {
        const char* path;
        long status;
        const char* type;  // the start of the Content-Type, for a file served
        const char* holds;
    };
    // The two paths with "..", one plain and one percent-encoded, must not climb out of the
    // console's folder to the admin-token file. A file is not a folder either, and
    // "/_emulator/uix" merely starts like the console's address.
    const Case cases[] = {
        {"/_emulator/ui/console.css", 200, "text/css", ".panel"},
        {"/_emulator/ui/console.js", 200, "text/javascript", "X-Emulator-Token"},
        {"/_emulator/ui/missing.js", 404, nullptr, nullptr},
        {"/_emulator/ui/../admin-token", 404, nullptr, nullptr},
        {"/_emulator/ui/%2e%2e/admin-token", 404, nullptr, nullptr},
        {"/_emulator/ui/console.js/index.html", 404, nullptr, nullptr},
        {"/_emulator/uix", 404, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const vesk::emulator::ClientReply reply = client_->Get(c.path);
        EXPECT_EQ(reply.status, c.status);
        // A null type marks a path that is refused, for which the status is the whole check; files
        // served also have their type and a piece of their content compared.
        if (c.type) {
            EXPECT_NE(reply.headers.find(std::string("Content-Type: ") + c.type), std::string::npos)
                << reply.headers;
            EXPECT_NE(reply.body.find(c.holds), std::string::npos);
            EXPECT_EQ(reply.body.find(emulator_->AdminToken()), std::string::npos)
                << "only the page holds it";
        }
    }
}

}  // namespace
