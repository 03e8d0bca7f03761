#pragma once
// Push messaging: the device's push service, which tells its listeners when the device gets a
// registration token and when a message arrives. Listeners may be called on any thread. The
// desktop implementation is DesktopPushMessaging (platform/desktop_push_messaging.h): a desktop
// has neither tokens nor messages.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

struct PushMessage {
    std::string from;
    std::string messageId;
    std::map<std::string, std::string> data;
};

class PushMessaging {
  public:
    using TokenListener = std::function<void(const std::string& token)>;
    using MessageListener = std::function<void(const PushMessage& message)>;

    virtual ~PushMessaging() = default;
    /// Listen for registration tokens; returns a handle for Remove.
    virtual int AddTokenReceived(TokenListener listener) = 0;
    /// Listen for messages; returns a handle for Remove.
    virtual int AddMessageReceived(MessageListener listener) = 0;
    /// Stop a listener (either kind); unknown handles are ignored.
    virtual void Remove(int handle) = 0;
};

/// The installed push messaging (a DesktopPushMessaging unless replaced).
PushMessaging& PushMessagingService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallPushMessaging(std::unique_ptr<PushMessaging> service);

}  // namespace platform
