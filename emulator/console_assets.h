#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::emulator {

/// The web console's files (emulator/console/), built into the emulator: the bytes of the file of
/// that name ("index.html", "console.css", "console.js"), or nothing for any other name.
std::optional<std::string_view> ConsoleFile(std::string_view name);

/// An answer of the console's routes, ready to send.
struct ConsoleAnswer {
    int status = 404;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

/// Whether an admin route (the path after "/_emulator/") is one of the console's: "ui", "ui/...".
bool IsConsoleRoute(std::string_view route);

/// The console's answer to GET of that route: "ui" and "ui/" are the page, with the admin token
/// written into it (a page of another origin cannot read it: the browser keeps the answer from
/// it, and the admin gate refuses foreign Hosts); "ui/NAME" one of its files; else 404.
ConsoleAnswer ConsoleResponse(std::string_view route, std::string_view adminToken);

}  // namespace vesk::emulator
