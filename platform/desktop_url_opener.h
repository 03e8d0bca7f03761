#pragma once
// The desktop's opener: the address becomes the one argument of xdg-open, never a shell's input,
// and the child is reaped off the main thread (the opener may wait for the browser). Without a
// desktop (no display, or PINWOOD_HEADLESS=1) it only logs. Include this only where one is
// constructed; callers use platform/url_opener.h.

#include <string>

#include "platform/url_opener.h"

namespace platform {

class DesktopUrlOpener final : public UrlOpener {
  public:
    void Open(const std::string& url) override;
    /// A display to open a browser on, and no headless run asked for.
    static bool HasDesktop();
};

}  // namespace platform
