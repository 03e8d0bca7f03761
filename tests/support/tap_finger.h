#pragma once
// A finger for scene tests that tap what they see: Tap(at) puts it down on the next frame and lifts
// it on the frame after, through the engine's real input path.

#include <cstdint>

#include "engine/input.h"

namespace pinwood_test {

class TapFinger final : public engine::InputSource {
  public:
    void Tap(engine::Vec2 at) {
        point_ = at;
        pending_ = true;
    }
    void Pump(engine::InputState& input, int64_t) override {
        if (down_) {
            input.TouchUp(0, point_);
            down_ = false;
        } else if (pending_) {
            input.TouchDown(0, point_);
            pending_ = false;
            down_ = true;
        }
    }

  private:
    engine::Vec2 point_;
    bool pending_ = false;
    bool down_ = false;
};

}  // namespace pinwood_test
