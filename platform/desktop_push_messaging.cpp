/*
 * Keeps token and message listeners in two maps under one mutex and hands out integer handles for
 * removing them. Nothing here calls a listener; the constructor logs the line saying why.
 */
#include "platform/desktop_push_messaging.h"

#include "engine/log.h"
#include "platform/service_slot.h"

namespace platform {

namespace {
ServiceSlot<PushMessaging>& Slot() {
    static ServiceSlot<PushMessaging> slot([] { return std::make_unique<DesktopPushMessaging>(); });
    return slot;
}
}  // namespace

DesktopPushMessaging::DesktopPushMessaging() {
    engine::Debug::Log(kNoSourceLine);
}

int DesktopPushMessaging::AddTokenReceived(TokenListener listener) {
    std::lock_guard lock(mutex_);
    // Both maps draw handles from the same counter, so a handle is in at most one of them. That
    // lets Remove erase from both without knowing the kind; an unknown handle changes nothing.
    tokenListeners_.emplace(next_, std::move(listener));
    return next_++;
}

int DesktopPushMessaging::AddMessageReceived(MessageListener listener) {
    std::lock_guard lock(mutex_);
    messageListeners_.emplace(next_, std::move(listener));
    return next_++;
}

void DesktopPushMessaging::Remove(int handle) {
    std::lock_guard lock(mutex_);
    tokenListeners_.erase(handle);
    messageListeners_.erase(handle);
}

size_t DesktopPushMessaging::ListenerCount() const {
    std::lock_guard lock(mutex_);
    return tokenListeners_.size() + messageListeners_.size();
}

PushMessaging& PushMessagingService() {
    return Slot().Get();
}

void InstallPushMessaging(std::unique_ptr<PushMessaging> service) {
    Slot().Install(std::move(service));
}

}  // namespace platform
