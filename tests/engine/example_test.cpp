// The engine in one page: an object carries a behaviour, the runtime steps frames on a manual
// clock (exactly 1/60 s each, no sleeping), and a destroyed object is gone at the end of the frame.
#include <gtest/gtest.h>

#include <memory>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/time.h"

using namespace engine;

namespace {

// A behaviour as game code writes one: Update runs once a frame while its object is active.
struct Spinner : Behaviour {
    float degrees = 0;
    void Update() override { degrees += 90 * Time::DeltaTime(); }  // a quarter turn a second
};

TEST(EngineExample, ABehaviourUpdatesEveryFrameUntilItsObjectIsDestroyed) {
    Runtime rt(std::make_unique<ManualClock>());
    Ref<Spinner> spinner = GameObject::Create("Piece")->AddComponent<Spinner>();
    rt.StepFrames(60);  // one second of game time, in microseconds of real time
    EXPECT_NEAR(spinner->degrees, 90, 1e-3);
    Destroy(spinner->gameObject());  // deferred: destroyed at the end of this frame
    rt.StepFrame();
    EXPECT_EQ(spinner, nullptr) << "a handle to a destroyed component reads as none";
}

}  // namespace
