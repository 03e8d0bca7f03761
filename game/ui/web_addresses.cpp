#include "game/ui/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "engine/application.h"
#include "engine/log.h"
#include "sdk/core/settings.h"

extern char** environ;

namespace pinwood {

namespace {

bool HasDesktop() {
    const char* headless = std::getenv("PINWOOD_HEADLESS");
    if (headless && std::string(headless) == "1") return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The address is one argument of xdg-open, never a shell's input.
void OpenOnDesktop(const std::string& url) {
    if (!HasDesktop()) {
        engine::Debug::Log("No desktop to open " + url + " on");
        return;
    }
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        engine::Debug::LogError("Can't start xdg-open for " + url + ": error " + std::to_string(error));
        return;
    }
    // Reaped off the main thread: the opener may wait for the browser.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string TrimTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Query values keep RFC 3986's unreserved characters and escape the rest.
std::string EscapeQueryValue(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::function<void(const std::string&)>& UrlOpener::Current() {
    static std::function<void(const std::string&)> open = OpenOnDesktop;
    return open;
}

void UrlOpener::Install(std::function<void(const std::string& url)> open) {
    Current() = open ? std::move(open) : std::function<void(const std::string&)>(OpenOnDesktop);
}

bool UrlOpener::IsAllowed(const std::string& url) {
    const char* const schemes[] = {"http://", "https://", "market://"};
    bool known = false;
    for (const char* scheme : schemes)
        if (StartsWith(url, scheme) && url.size() > std::char_traits<char>::length(scheme)) known = true;
    if (!known) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool UrlOpener::Open(const std::string& url) {
    if (!IsAllowed(url)) {
        engine::Debug::LogError("Not opening '" + url + "': only http, https and store addresses are opened");
        return false;
    }
    engine::Debug::Log("Opening " + url);
    Current()(url);
    return true;
}

std::string StoreDetailsUrl() {
    return TrimTrailingSlashes(vesk::Settings::Instance().StoreBaseUrl) +
           "/store/apps/details?id=" + EscapeQueryValue(engine::Application::Identifier());
}

std::string PrivacyPolicyUrl() {
    return vesk::Settings::Instance().PrivacyBaseUrl;
}

}  // namespace pinwood
