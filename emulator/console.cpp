#include <string>

#include "emulator/console_assets.h"

namespace vesk::emulator {

namespace {

// Where index.html takes the admin token; the token is hex, so it needs no escaping.
constexpr std::string_view kTokenMark = "{{admin_token}}";

std::string ContentTypeOfConsoleFile(std::string_view name) {
    auto endsWith = [name](std::string_view suffix) {
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (endsWith(".html")) return "text/html; charset=utf-8";
    if (endsWith(".css")) return "text/css; charset=utf-8";
    if (endsWith(".js")) return "text/javascript; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

bool IsConsoleRoute(std::string_view route) {
    return route == "ui" || route.substr(0, 3) == "ui/";
}

ConsoleAnswer ConsoleResponse(std::string_view route, std::string_view adminToken) {
    ConsoleAnswer answer;
    // The page holds the token: it is never cached, framed by another page, or sent on as a referrer.
    answer.headers = {{"Cache-Control", "no-store"},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Referrer-Policy", "no-referrer"},
                      {"Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                       "img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"}};
    std::string_view name = route == "ui" ? std::string_view() : route.substr(3);
    if (name.empty()) name = "index.html";
    const std::optional<std::string_view> file =
        name.find('/') == std::string_view::npos ? ConsoleFile(name) : std::nullopt;
    if (!file) {
        answer.status = 404;
        answer.contentType = "application/json";
        answer.body = R"({"status":"unknown","reason":"the console has no such file"})";
        return answer;
    }
    answer.status = 200;
    answer.contentType = ContentTypeOfConsoleFile(name);
    answer.body = std::string(*file);
    if (name == "index.html") {
        for (size_t at = answer.body.find(kTokenMark); at != std::string::npos;
             at = answer.body.find(kTokenMark, at + adminToken.size())) {
            answer.body.replace(at, kTokenMark.size(), adminToken);
        }
    }
    return answer;
}

}  // namespace vesk::emulator
