/*
 * Checks an address by its scheme and characters, then hands it to the opener in the slot; the
 * desktop one starts a child process and doesn't wait for it. The check sits in OpenUrl, while
 * Open takes its address as given. True from OpenUrl means the address was handed over, not that a
 * browser showed it.
 */
#include "platform/desktop_url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include "engine/log.h"
#include "platform/service_slot.h"

extern char** environ;

namespace platform {

namespace {

ServiceSlot<UrlOpener>& Slot() {
    static ServiceSlot<UrlOpener> slot([] { return std::make_unique<DesktopUrlOpener>(); });
    return slot;
}

bool HasScheme(const std::string& url, std::string_view scheme) {
    return url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0;
}

}  // namespace

bool DesktopUrlOpener::HasDesktop() {
    const char* headless = std::getenv("PINWOOD_HEADLESS");
    if (headless && std::string_view(headless) == "1") return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void DesktopUrlOpener::Open(const std::string& url) {
    if (!HasDesktop()) {
        engine::Debug::Log("No desktop to open " + url + " on");
        return;
    }
    std::string program = "xdg-open";
    // argv needs writable characters, hence the copies.
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        engine::Debug::LogError("Can't start xdg-open for " + url + ": error " + std::to_string(error));
        return;
    }
    // Without the wait, the finished child would stay a zombie for as long as this process runs.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

bool IsOpenableUrl(const std::string& url, UrlSchemes schemes) {
    const bool known = HasScheme(url, "http://") || HasScheme(url, "https://") ||
                       (schemes == UrlSchemes::WebAndStore && HasScheme(url, "market://"));
    if (!known) return false;
    // As signed char, UTF-8 bytes from 0x80 up would be negative and fail the test for spaces and
    // control characters.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool OpenUrl(const std::string& url, UrlSchemes schemes) {
    if (!IsOpenableUrl(url, schemes)) {
        engine::Debug::LogError("Not opening '" + url + "': only " +
                                (schemes == UrlSchemes::Web ? "http and https" : "http, https and store") +
                                " addresses are opened");
        return false;
    }
    engine::Debug::Log("Opening " + url);
    UrlOpenerService().Open(url);
    return true;
}

UrlOpener& UrlOpenerService() {
    return Slot().Get();
}

void InstallUrlOpener(std::unique_ptr<UrlOpener> opener) {
    Slot().Install(std::move(opener));
}

}  // namespace platform
