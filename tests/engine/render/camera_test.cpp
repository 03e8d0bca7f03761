// Camera conversions: world <-> viewport <-> screen and rays through screen points. Pure math on
// the camera's pose and the screen size, so no graphics context is needed.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/runtime.h"
#include "tests/support/expect_near.h"

using namespace engine;

namespace {

using pinwood_test::ExpectNear;

// One pose to test: SetUp copies these values onto a fresh camera, and name becomes the suffix of
// the generated test name. The viewport is a fraction of the screen, not pixels.
struct CameraCase {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    Rect viewport;
};

class CameraTest : public ::testing::TestWithParam<CameraCase> {
  protected:
    void SetUp() override {
        rt_ = std::make_unique<Runtime>(std::make_unique<ManualClock>());
        // A fixed portrait size makes pixel results predictable: on 540x960 the viewport {0.5,
        // 0.25, 0.5, 0.5} covers 270x480 pixels, centred at (405, 480).
        Screen::SetResolution(540, 960);
        const CameraCase& c = GetParam();
        GameObject* go = GameObject::Create("Camera");
        go->transform()->SetPosition(c.position);
        go->transform()->SetEulerAngles(c.euler);
        cam_ = go->AddComponent<Camera>();
        cam_->SetFieldOfView(c.fov);
        cam_->SetViewportRect(c.viewport);
    }
    std::unique_ptr<Runtime> rt_;
    // Not owned here; it belongs to the GameObject made in SetUp and is used only while rt_ is
    // alive.
    Camera* cam_ = nullptr;
};

TEST_P(CameraTest, WorldViewportScreenRoundTrip) {
    const Vec3 points[] = {{0, 0, 0}, {1.5f, -2.0f, 0.5f}, {-3, 4, 2}, {0.25f, 0.1f, -1}};
    for (Vec3 p : points) {
        const Vec3 v = cam_->WorldToViewportPoint(p);
        // Fatal on purpose: a point at or behind the camera has no meaningful perspective
        // projection to invert. In the Front pose, {-3, 4, 2} has depth 2 - (-10) = 12.
        ASSERT_GT(v.z, 0) << "test points must be in front of the camera";
        ExpectNear(cam_->ViewportToWorldPoint(v), p, 1e-3f, "viewport -> world");
        const Vec3 s = cam_->WorldToScreenPoint(p);
        ExpectNear(cam_->ViewportToScreenPoint(v), s, 1e-2f, "viewport -> screen");
        ExpectNear(cam_->ScreenToViewportPoint(s), v, 1e-5f, "screen -> viewport");
        ExpectNear(cam_->ScreenToWorldPoint(s), p, 1e-3f, "screen -> world");
        // z is the distance along the view direction, in both spaces.
        EXPECT_NEAR(v.z, Vec3::Dot(p - cam_->transform()->Position(), cam_->transform()->Forward()), 1e-4f);
        // Exact equality, since going to screen space must scale only x and y and carry depth
        // through unchanged.
        EXPECT_EQ(s.z, v.z);
    }
}

// Uses the centre of the camera's own pixel rectangle, not of the screen, so a partial viewport
// must be taken into account.
TEST_P(CameraTest, RayThroughTheCentreIsTheLookDirection) {
    const Rect px = cam_->PixelRect();
    const Ray ray = cam_->ScreenPointToRay(px.Center());
    ExpectNear(ray.direction, cam_->transform()->Forward(), 1e-5f, "direction");
    // It starts on the near plane, straight ahead.
    ExpectNear(ray.origin,
               cam_->transform()->Position() + cam_->transform()->Forward() * cam_->NearClipPlane(), 1e-4f,
               "origin");
}

TEST_P(CameraTest, RayThroughAScreenPointHitsWhatProjectsThere) {
    const Vec3 target{1.2f, -0.7f, 0.3f};
    const Vec3 s = cam_->WorldToScreenPoint(target);
    const Ray ray = cam_->ScreenPointToRay(s.xy());
    // Projecting onto the ray gives the distance to its closest point, which relies on direction
    // having unit length. It counts from the ray's origin on the near plane, so it differs from
    // s.z.
    const float t = Vec3::Dot(target - ray.origin, ray.direction);
    ExpectNear(ray.GetPoint(t), target, 2e-3f, "closest point on the ray");
}

// The last argument names each instance from its case; gtest needs these names unique and limited
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Poses, CameraTest,
    ::testing::Values(
        CameraCase{"Front", {0, 0, -10}, {0, 0, 0}, 60, {0, 0, 1, 1}},
        CameraCase{"TurnedAndRaised", {2, 3, -8}, {15, -10, 5}, 45, {0, 0, 1, 1}},
        CameraCase{"WideInAViewportCorner", {-1, 0.5f, -12}, {-5, 8, 0}, 75, {0.5f, 0.25f, 0.5f, 0.5f}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CameraMainTest, PrefersTheMainCameraTagAndSkipsDisabledOnes) {
    Runtime rt(std::make_unique<ManualClock>());
    EXPECT_EQ(Camera::Main(), nullptr);
    // Created before the tagged camera, so creation order alone cannot explain the tagged one
    // winning later.
    auto* other = GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), other);  // no tagged camera: the first enabled one
    GameObject* mainGo = GameObject::Create("Main");
    mainGo->SetTag("MainCamera");
    auto* main = mainGo->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), other);
    // Deactivating the object before enabling the component again leaves the inactive object as
    // the sole reason to skip the tagged camera.
    mainGo->SetActive(false);
    main->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), other);
}

}  // namespace
