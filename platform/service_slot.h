#pragma once
// One installed implementation of a platform interface, made on first use. Installing replaces
// (and destroys) the previous one, so install at start-up or in tests, not while others use it.
// Each desktop_*.cpp keeps the slot of its service, with its desktop implementation as default.

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

template <class I>
class ServiceSlot {
  public:
    explicit ServiceSlot(std::function<std::unique_ptr<I>()> makeDefault)
        : makeDefault_(std::move(makeDefault)) {}

    I& Get() {
        std::lock_guard lock(mutex_);
        if (!impl_) impl_ = makeDefault_();
        return *impl_;
    }
    /// Null goes back to the desktop implementation on the next Get.
    void Install(std::unique_ptr<I> impl) {
        std::unique_ptr<I> old;
        {
            std::lock_guard lock(mutex_);
            old = std::move(impl_);
            impl_ = std::move(impl);
        }
        // `old` is destroyed outside the lock: its worker threads may still read the slot.
    }

  private:
    std::mutex mutex_;
    std::unique_ptr<I> impl_;
    std::function<std::unique_ptr<I>()> makeDefault_;
};

}  // namespace platform
