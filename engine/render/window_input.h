#pragma once
// Input from an SDL window: mouse motion and buttons, finger touches, keys, resize and close.
// Positions reach the engine in drawable pixels with the origin at the bottom-left, as touches
// are everywhere else. Touch-synthesised mouse events are dropped so a finger counts once.
// The graphics service creates and registers one with its window; it works from any SDL event
// queue (tests push events without a window).

#include <functional>

#include "engine/input.h"

namespace engine {

class WindowInput final : public InputSource {
  public:
    /// Window size in SDL's units (points) and in drawable pixels; they differ on high-DPI screens.
    void SetWindowSize(int pointsWidth, int pointsHeight, int pixelWidth, int pixelHeight);
    /// Called with the new size in points when the window is resized.
    std::function<void(int, int)> onResize;
    /// Called when the window is asked to close (default: the runtime quits).
    std::function<void()> onClose;
    /// Called when what the window showed may be gone (uncovered, shown again, restored).
    std::function<void()> onExpose;

    void Pump(InputState& input, int64_t frame) override;

    /// SDL keycode to engine key; Key::None for keys the engine doesn't name.
    static Key MapKey(int sdlKeycode);

  private:
    int pointsW_ = 540, pointsH_ = 960, pixelsW_ = 540, pixelsH_ = 960;
};

}  // namespace engine
