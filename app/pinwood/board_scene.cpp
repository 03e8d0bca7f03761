/*
 * Builds a physics scene in code and measures how it behaves while someone plays with it.
 * BuildBoard creates the camera, plank, hinged pieces, title and confetti, then attaches small
 * behaviours that do the work each frame. Grabber reads the touch in Update and applies the force
 * in FixedUpdate, physics moves the bodies, and Watch compares the result with the rest pose in
 * LateUpdate. Grabber and Watch write to one shared report, which BuildBoard resets and Board()
 * hands out.
 */
#include "board_scene.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/layers.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/shaders.h"

using namespace engine;

namespace demo {

namespace {

// Shared by the whole scene: Grabber counts grabs here and Watch keeps its maxima here, partly
// through pointers to the fields.
BoardReport gBoard;

// Light birch from the generated piece textures, tinted; plain tint when the content is not built.
constexpr const char* kBirchTexture = "PieceTextures/5";

// Each call makes a new material, so tinting one doesn't change another; callers share one by
// passing the same pointer around.
std::shared_ptr<Material> WoodMaterial(Color tint, Vec2 tiling) {
    auto m = Material::Create(pinwood::kWoodShader);
    m->SetColor(tint);
    m->SetMainTexture(Resources::Get().LoadTexture(kBirchTexture));
    m->SetMainTextureScale(tiling);
    return m;
}

// Keeps the largest turn and drift it has seen, for the report.
struct Watch : Behaviour {
    // World position at build time, the reference for the drift.
    Vec3 pin;
    float restAngle = 0;
    // Report field to raise, or null for a piece whose turn isn't reported.
    float* turn = nullptr;
    bool worldPinned = true;  // a body hinged to another moves with it: its drift means nothing
    // DeltaAngle takes the shorter way round, so a wrap at 360 doesn't count as a big turn: from
    // rest at 25 to 350 degrees is 35, not 325. The reported turn therefore can't exceed 180.
    void LateUpdate() override {
        if (turn)
            *turn = std::max(*turn, std::fabs(Mathf::DeltaAngle(restAngle, transform()->EulerAngles().z)));
        if (worldPinned)
            gBoard.pinDrift = std::max(gBoard.pinDrift, Vec3::Distance(transform()->Position(), pin));
    }
};

// A piece: its outline extruded in wood, a solid collider of the same shape, a body on a hinge.
RigidBody* Piece(const char* name, std::span<const Vec2> outline, Vec3 pin, float startAngle,
                 std::shared_ptr<Material> sides, std::shared_ptr<Material> face) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(Layers::NameToLayer("Piece"));
    // The object's origin is the pin, so outline points are relative to it: where an outline lies
    // around (0, 0) decides how the piece hangs.
    go->transform()->SetPosition(pin);
    go->transform()->SetEulerAngles({0, 0, startAngle});
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::ExtrudedPolygon(outline, {0.25f, 1.0f}));
    // The face goes in the first slot and the sides in the second, the reverse of the parameter
    // order.
    r->SetSharedMaterials({std::move(face), std::move(sides)});
    auto* collider = go->AddComponent<PolygonCollider2D>();
    collider->SetMode(PolygonCollider2D::Mode::Extrude);
    // Same outline and 0.25 depth as the mesh, so a touch ray hits what the player sees.
    collider->SetDepth(0.25f);
    collider->SetPathCount(1);
    collider->SetPath(0, std::vector<Vec2>(outline.begin(), outline.end()));
    auto* body = go->AddComponent<RigidBody>();
    body->SetMass(1.0f);
    body->SetAngularDrag(1.5f);
    // Keeps the body in the board's plane: it can't move in depth or tip, which leaves turning
    // about z as the motion the hinge needs.
    body->SetConstraints(RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
                         RigidbodyConstraints::FreezeRotationY);
    go->AddComponent<HingeJoint>()->SetAxis({0, 0, 1});  // pinned to the world at its origin

    // The pin: a small dark peg in front of the piece, at its origin, so it turns (and travels) with it.
    GameObject* peg = GameObject::Create(std::string(name) + "Pin");
    peg->transform()->SetParent(go->transform(), false);
    peg->transform()->SetLocalPosition({0, 0, -0.2f});
    auto* pr = peg->AddComponent<MeshRenderer>();
    std::vector<Vec2> circle;
    // Twenty points 18 degrees apart; the last is at 342 degrees, so the first point isn't
    // repeated.
    for (int i = 0; i < 20; ++i)
        circle.push_back({0.12f * std::cos(float(i) * kPi / 10), 0.12f * std::sin(float(i) * kPi / 10)});
    pr->SetMesh(Mesh::ExtrudedPolygon(circle, {0.15f, 1.0f}));
    auto brass = Material::Create(pinwood::kWoodShader);
    brass->SetColor(Color::FromBytes(120, 72, 40));
    brass->SetColor("_HColor", Color(1.1f, 1.05f, 1.0f));
    pr->SetSharedMaterial(brass);
    return body;
}

// Grabs the piece under the finger and pulls the grabbed point toward it, as a spring.
struct Grabber : Behaviour {
    // Null while nothing is held, so both updates test Get() before using it.
    Ref<RigidBody> held;
    // Kept in the piece's own space, so it marks the same spot on the wood however far the piece
    // turns.
    Vec3 localGrab;
    Vec3 target;
    bool hasTarget = false;

    // Follows the screen ray to the plane at depth z. With the ray's origin at z -15 and a
    // direction z of 0.75, the board at 0 is reached at distance 20. The ray must not run parallel
    // to that plane, or the division has no answer.
    Vec3 OnBoard(Vec2 screen, float z) const {
        const Ray ray = Camera::Main()->ScreenPointToRay(screen);
        return ray.GetPoint((z - ray.origin.z) / ray.direction.z);
    }
    // Tracks the first touch. The ray is cast just when the finger lands, so a held piece stays
    // held when the finger slides off it, and a finger that lands beside a piece doesn't pick one
    // up by sliding onto it.
    void Update() override {
        if (!Camera::Main() || Input::TouchCount() == 0) {
            held.Reset();
            return;
        }
        const Touch t = Input::GetTouch(0);
        if (t.phase == TouchPhase::Began) {
            const Ray ray = Camera::Main()->ScreenPointToRay(t.position);
            RaycastHit hit;
            if (Physics::Raycast(ray.origin, ray.direction, hit, 100.0f, Layers::GetMask({"Piece"})) &&
                hit.rigidbody) {
                held = hit.rigidbody;
                localGrab = hit.transform->InverseTransformPoint(hit.point);
                ++gBoard.grabs;
            }
        }
        if (RigidBody* body = held.Get()) {
            // Uses the piece's own depth, because the tag hangs nearer to the camera than the
            // others and the same finger position meets its plane elsewhere.
            target = OnBoard(t.position, body->transform()->Position().z);
            hasTarget = true;
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) held.Reset();
    }
    // A damped spring, applied on the physics step: 60 times the distance still to go, less 6
    // times the speed of the grabbed point. At 0.5 units away and moving 2 units per second toward
    // the finger, that is 30 - 12 = 18. Without the damping the piece would swing around the
    // finger. Acceleration mode makes the pull independent of mass, and z is dropped because the
    // body is frozen in depth.
    void FixedUpdate() override {
        RigidBody* body = held.Get();
        if (!body || !hasTarget) return;
        const Vec3 grab = body->transform()->TransformPoint(localGrab);
        const Vec3 pull = (target - grab) * 60.0f - body->GetPointVelocity(grab) * 6.0f;
        body->AddForceAtPosition({pull.x, pull.y, 0}, grab, ForceMode::Acceleration);
    }
};

struct Keys : Behaviour {
    // Assigned right after the component is added; until then Space does nothing.
    ParticleSystem* confetti = nullptr;
    void Update() override {
        if (Input::GetKeyDown(Key::Space) && confetti) confetti->Play();
        if (Input::GetKeyDown(Key::Escape)) Runtime::Get().Quit();
    }
};

// Caption and a button drawn through the overlay, as screens will be.
struct Hud : Behaviour {
    void LateUpdate() override {
        ScreenBatch& b = Graphics::Get().Overlay();
        const float w = float(Screen::Width()), h = float(Screen::Height());
        // Sizes are given for a screen 960 high and scaled from there: at 1920, k is 2 and the
        // button is 520 by 168 pixels.
        const float k = h / 960.0f;
        const Rect button{w * 0.5f - 130 * k, 50 * k, 260 * k, 84 * k};
        // The shadow goes in before the button, so the button covers all but its offset edge.
        b.AddRect({button.x + 4 * k, button.y - 6 * k, button.width, button.height},
                  Color(0.45f, 0.25f, 0.1f, 0.35f));
        b.AddRect(button, Color::FromBytes(255, 170, 60));
        TextStyle st;
        st.size = 44 * k;
        st.bold = true;
        st.alignment = TextAnchor::MiddleCenter;
        b.AddText("下一关", st, button, Color::White());
        st.size = 26 * k;
        st.bold = false;
        b.AddText("拖动木块，让它绕着钉子转动", st, {0, h - 70 * k, w, 50 * k},
                  Color(0.2f, 0.22f, 0.3f, 0.85f));
    }
};

// Order matters here: the layer must exist before Piece() and Grabber look it up by name, and the
// pieces must exist before the loop that finds them and records their rest pose.
void BuildBoard() {
    gBoard = BoardReport{};
    Layers::Ensure("Piece");
    Layers::Ensure("HitPlane");

    GameObject* camGo = GameObject::Create("Main Camera");
    // Grabber reaches the camera through Camera::Main(), which goes by this tag.
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -15});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetFieldOfView(50);
    auto sky = Material::Create(Shaders::Gradient);
    sky->SetColor("_TopColor", Color::FromBytes(120, 200, 235));
    sky->SetColor("_BottomColor", Color::FromBytes(255, 214, 160));
    cam->SetBackgroundMaterial(sky);

    // The board: a rounded plank behind the pieces.
    std::vector<Vec2> board;
    const float bw = 3.4f, bh = 4.6f, br = 0.45f;
    // Each corner is a quarter circle of seven points, 28 in all, running counterclockwise from
    // the upper right. For c = 1 the centre is (-2.95, 4.15), and its last point, at 180 degrees,
    // is (-3.4, 4.15), where the left edge starts.
    for (int c = 0; c < 4; ++c) {
        const Vec2 centre{c == 0 || c == 3 ? bw - br : -bw + br, c < 2 ? bh - br : -bh + br};
        for (int i = 0; i <= 6; ++i) {
            const float a = (float(c) * 90.0f + float(i) * 15.0f) * kDeg2Rad;
            board.push_back(centre + Vec2{std::cos(a), std::sin(a)} * br);
        }
    }
    GameObject* boardGo = GameObject::Create("Board");
    boardGo->transform()->SetPosition({0, -0.4f, 0.6f});
    auto* boardR = boardGo->AddComponent<MeshRenderer>();
    boardR->SetMesh(Mesh::ExtrudedPolygon(board, {0.4f, 1.0f}));
    boardR->SetSharedMaterial(WoodMaterial(Color::FromBytes(196, 132, 82), {0.22f, 0.3f}));

    // One material serves the sides of all four pieces, so a change to it shows on each of them;
    // the faces get their own.
    auto wood = WoodMaterial(Color::FromBytes(240, 196, 140), {0.22f, 0.3f});
    auto face = [&](Color c) {
        auto m = Material::Create(pinwood::kWoodShader);
        m->SetColor(c);
        m->SetMainTexture(wood->MainTexture());
        m->SetMainTextureScale({0.35f, 0.35f});
        return m;
    };

    // A concave "L" and a star on world hinges (gravity lets them hang and swing), a triangle.
    const Vec2 ell[] = {{-0.6f, 0.3f}, {0.5f, 0.3f},  {0.5f, -0.6f},
                        {1.6f, -0.6f}, {1.6f, -1.7f}, {-0.6f, -1.7f}};
    // Ten points 36 degrees apart, alternating between the outer and inner radius. The 1.2 shift
    // down puts the top tip at 1.3 - 1.2 = 0.1, so the pin sits just below it and the star hangs.
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        const float a = (90.0f + float(i) * 36.0f) * kDeg2Rad, r = i % 2 ? 0.55f : 1.3f;
        star.push_back({r * std::cos(a), r * std::sin(a) - 1.2f});
    }
    const Vec2 tri[] = {{-1.2f, -2.2f}, {1.2f, -2.2f}, {0.0f, 0.4f}};
    const Vec3 ellPin{-1.9f, 2.4f, 0}, starPin{1.7f, 2.4f, 0}, triPin{-0.2f, -1.0f, 0};
    RigidBody* ellBody = Piece("Ell", ell, ellPin, 25, wood, face(Color::FromBytes(255, 120, 100)));
    RigidBody* starBody = Piece("Star", star, starPin, 0, wood, face(Color::FromBytes(110, 200, 140)));
    RigidBody* triBody = Piece("Triangle", tri, triPin, -15, wood, face(Color::FromBytes(120, 160, 250)));
    (void)ellBody;
    (void)triBody;

    // The second body: a tag hanging from the star's lowest point on its own hinge.
    const Vec2 tag[] = {{-0.35f, 0}, {0.35f, 0}, {0.35f, -0.9f}, {0, -1.2f}, {-0.35f, -0.9f}};
    // The 0.3 step in depth is more than the 0.25 thickness of a piece, so the tag and the star
    // swing past each other without touching.
    const Vec3 tagPin = starPin + Vec3{0, -1.9f, -0.3f};  // near the star's foot, in front of it
    RigidBody* tagBody = Piece("Tag", tag, tagPin, 0, wood, face(Color::FromBytes(255, 204, 64)));
    // Replaces the world as the hinge's other side, so the tag is carried along as the star
    // swings.
    tagBody->GetComponent<HingeJoint>()->SetConnectedBody(starBody);

    for (const char* n : {"Ell", "Star", "Triangle", "Tag"}) {
        GameObject* go = Runtime::Get().Find(n);
        auto* w = go->AddComponent<Watch>();
        // Read before physics has moved anything, so this is the true rest pose.
        w->pin = go->transform()->Position();
        w->restAngle = go->transform()->EulerAngles().z;
        if (std::string(n) == "Star") w->turn = &gBoard.starTurn;
        if (std::string(n) == "Tag") {
            w->turn = &gBoard.tagTurn;
            w->worldPinned = false;
        }
    }

    GameObject* title = GameObject::Create("Title");
    title->transform()->SetPosition({0, 5.4f, -0.1f});
    auto* text = title->AddComponent<TextRenderer>();
    text->SetText("完美!");
    text->SetSize(1.1f);
    text->SetBold(true);
    text->SetColor(Color::FromBytes(255, 255, 255));

    GameObject* fx = GameObject::Create("Confetti");
    fx->transform()->SetPosition({0, 1.0f, -1.0f});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ParticleSettings& s = ps->Settings();
    s.burstCount = 120;
    s.spreadAngle = 55;
    s.speedMin = 5;
    s.speedMax = 9;
    s.gravity = {0, -6, 0};
    s.drag = 0.6f;
    s.sizeMin = 0.14f;
    s.sizeMax = 0.22f;
    s.aspect = 0.6f;
    s.flutter = 1.5f;
    s.lifetimeMin = 2.0f;
    s.lifetimeMax = 3.0f;
    s.colors = {Color::FromBytes(255, 92, 92), Color::FromBytes(255, 204, 64), Color::FromBytes(90, 200, 120),
                Color::FromBytes(80, 160, 255), Color::FromBytes(240, 110, 220)};
    // A fixed seed makes the burst repeatable from run to run.
    ps->SetSeed(7);
    GameObject::Create("Keys")->AddComponent<Keys>()->confetti = ps;
    GameObject::Create("Grabber")->AddComponent<Grabber>();
    GameObject::Create("Hud")->AddComponent<Hud>();
}

}  // namespace

// Shaders are registered first because the scene's materials ask for the wood shader when
// BuildBoard runs.
void RegisterBoardScene(int index) {
    pinwood::RegisterGameShaders();
    Runtime::Get().RegisterScene(index, {"Board", BuildBoard});
}

// Returns the live report, so a held reference keeps changing as the scene plays and is reset when
// it is built again.
const BoardReport& Board() {
    return gBoard;
}

}  // namespace demo
