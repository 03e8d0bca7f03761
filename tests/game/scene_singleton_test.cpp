/*
 * Checks how a scene singleton's accessor finds its instance: with none in the scene it logs and
 * returns null without creating one, a subclass component answers for its base, a destroyed
 * instance is replaced by a fresh lookup, and two at once are logged as an error while one is
 * still returned.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/scene_singleton.h"

using namespace engine;
using namespace pinwood;

namespace {

struct InputLike : SceneSingleton<InputLike> {};
struct TouchInput : InputLike {};
struct Lonely : SceneSingleton<Lonely> {};

TEST(SceneSingletonTest, FindsSubclassCachesAndLooksAgainWhenGone) {
    Runtime rt(std::make_unique<ManualClock>());
    LogCapture capture;
    EXPECT_EQ(Lonely::Instance(), nullptr);
    EXPECT_TRUE(capture.Contains(LogChannel::Normal, "[Singleton] An instance of Lonely"));
    EXPECT_EQ(rt.ObjectCount(), 0u) << "the accessor never creates one";

    auto* first = GameObject::Create("Input")->AddComponent<TouchInput>();
    EXPECT_EQ(InputLike::Instance(), first);
    Destroy(first->gameObject());
    rt.StepFrame();
    auto* second = GameObject::Create("Input2")->AddComponent<TouchInput>();
    EXPECT_EQ(InputLike::Instance(), second) << "a destroyed instance is looked up again";

    capture.Clear();
    // Nothing asks for the instance between here and the creation of A, so the next call finds the
    // old one gone and meets two candidates at once.
    GameObject::Create("Input3")->AddComponent<TouchInput>();
    Destroy(second->gameObject());
    rt.StepFrame();
    auto* a = GameObject::Create("A")->AddComponent<TouchInput>();
    (void)a;
    InputLike* picked = InputLike::Instance();
    EXPECT_EQ(picked->Name(), "Input3") << "two instances: the first one found is kept";
    EXPECT_TRUE(capture.Contains(
        LogChannel::Error,
        "[Singleton] Something went really wrong  - there should never be more than 1 singleton!"));
}

}  // namespace
