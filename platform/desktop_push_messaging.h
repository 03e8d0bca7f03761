#pragma once
// The desktop's push messaging: a desktop has no push service, so no token or message ever
// arrives. It says so once when it starts and keeps its listeners only so that adding and
// removing them behaves as on a device. Include this only where one is constructed; callers use
// platform/push_messaging.h.

#include <map>
#include <mutex>

#include "platform/push_messaging.h"

namespace platform {

class DesktopPushMessaging final : public PushMessaging {
  public:
    DesktopPushMessaging();

    int AddTokenReceived(TokenListener listener) override;
    int AddMessageReceived(MessageListener listener) override;
    void Remove(int handle) override;

    /// Listeners of both kinds currently added.
    size_t ListenerCount() const;

    static constexpr const char* kNoSourceLine =
        "push messaging: this desktop has no push service; no registration token or message will arrive";

  private:
    mutable std::mutex mutex_;
    std::map<int, TokenListener> tokenListeners_;
    std::map<int, MessageListener> messageListeners_;
    int next_ = 1;
};

}  // namespace platform
