// window_demo: the renderer on its own. A wooden board with pieces hanging on pins; drag a piece
// to swing it about its pin, release and it swings back. Space bursts confetti. Headless, a script
// drags one piece and a screenshot is written at the end.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "engine/render/render.h"
#include "engine/runtime.h"

using namespace engine;

namespace {

// A piece turns about its pin (its object's origin) toward the finger while held; on release it
// swings back to rest like a damped pendulum.
struct SwingPiece : Behaviour {
    // Degrees about the z axis, and degrees per second for the velocity. A caller may set angle
    // before the first frame so the piece starts off rest and swings at once, as BuildScene does
    // with 25 and -15.
    float angle = 0, velocity = 0, rest = 0;
    bool held = false;
    // Piece angle minus finger angle at the moment of the grab, so the piece doesn't jump to the
    // finger.
    float grabOffset = 0;
    // The first touch steers a held piece, and a piece that isn't held runs the pendulum step
    // instead. Both change the same angle and velocity, so a release carries on from the drag
    // without a break. The pose is written once, at the end.
    void Update() override {
        Camera* cam = Camera::Main();
        if (!cam) return;
        const Vec3 pin = transform()->Position();
        if (Input::TouchCount() > 0) {
            const Touch t = Input::GetTouch(0);
            const Ray ray = cam->ScreenPointToRay(t.position);
            // Where the ray meets the board plane (z = pin z).
            const float d = (pin.z - ray.origin.z) / ray.direction.z;
            const Vec3 p = ray.GetPoint(d);
            const float a = std::atan2(p.y - pin.y, p.x - pin.x) * kRad2Deg;
            // A grab starts just on the frame the touch begins, within 1.4 units of the pin and
            // below it; the outline itself isn't tested. The three pins are more than 2.8 apart,
            // so one touch can't pick up two pieces. Keep that spacing, or shrink the radius, when
            // adding pieces.
            if (t.phase == TouchPhase::Began && Vec2::Distance(p.xy(), pin.xy()) < 1.4f && p.y < pin.y) {
                held = true;
                // With the finger at -80 degrees and the piece at 25, the offset is 105, so the
                // first target is -80 + 105 = 25 and the piece stays where it was.
                grabOffset = Mathf::DeltaAngle(a, angle);
            }
            if (held) {
                const float target = a + grabOffset;
                // Covers a share of the remaining turn each frame: 12 / 60 = 0.2 at 60 fps. The
                // cap at 1 stops a frame longer than 1/12 s from overshooting the target.
                // DeltaAngle takes the short way round, so crossing from 180 to -180 doesn't spin
                // the piece backwards.
                const float next = angle + Mathf::DeltaAngle(angle, target) * std::min(1.0f, 12.0f * Time::DeltaTime());
                // Kept so the piece leaves the finger at the speed it was dragged. The floor on
                // the frame time avoids a division by zero when time stands still.
                velocity = Mathf::DeltaAngle(angle, next) / std::max(Time::DeltaTime(), 1e-4f);
                angle = next;
            }
            // Tested after the move, so the last touch position still counts and the free swing
            // begins in this same frame.
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) held = false;
        } else {
            // Lets go even if the touch disappears without an Ended or Canceled phase.
            held = false;
        }
        if (!held) {
            const float dt = Time::DeltaTime();
            // A spring pulls toward rest and a drag term slows the swing. At 25 degrees off rest
            // and standing still, the pull is -750 degrees/s², so a 1/60 s frame gives a velocity
            // of -12.5 and moves the angle by about -0.21. The velocity is updated before the
            // angle uses it, which keeps the oscillation from gaining energy.
            velocity += (-Mathf::DeltaAngle(rest, angle) * 30.0f - velocity * 2.5f) * dt;
            angle += velocity * dt;
        }
        transform()->SetLocalEulerAngles({0, 0, angle});
    }
};

struct ConfettiOnKey : Behaviour {
    // Must be set before Space is pressed; BuildScene does so right after adding the component.
    ParticleSystem* confetti = nullptr;
    void Update() override {
        if (Input::GetKeyDown(Key::Space)) confetti->Play();
        if (Input::GetKeyDown(Key::Escape)) Runtime::Get().Quit();
    }
};

std::shared_ptr<Material> WoodMaterial(Color tint, uint32_t seed) {
    auto m = Material::Create(Shaders::Wood);
    m->SetColor(tint);
    WoodGrainOptions o;
    o.seed = seed;
    m->SetMainTexture(MakeWoodGrainTexture(o));
    m->SetMainTextureScale({0.22f, 0.3f});
    return m;
}

// The outline is relative to the pin, because SwingPiece turns the object about its origin; a
// shape hangs properly when most of it has negative y. Returns the piece, not its peg, so the
// caller can reach the SwingPiece and set a starting angle.
GameObject* Piece(const char* name, std::span<const Vec2> outline, Vec3 pin, std::shared_ptr<Material> wood,
                  std::shared_ptr<Material> face) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pin);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::ExtrudedPolygon(outline, {0.25f, 1.0f}));
    r->SetSharedMaterials({std::move(face), std::move(wood)});
    go->AddComponent<SwingPiece>();
    // The pin itself: a small dark peg in front of the piece.
    GameObject* peg = GameObject::Create(std::string(name) + "Pin");
    // The peg is an object of its own, not a child of the piece, so it stays still while the piece
    // swings. Smaller z is nearer the camera.
    peg->transform()->SetPosition(pin + Vec3{0, 0, -0.2f});
    auto* pr = peg->AddComponent<MeshRenderer>();
    std::vector<Vec2> circle;
    // Twenty points, 18 degrees apart, on a circle of radius 0.12.
    for (int i = 0; i < 20; ++i) circle.push_back({0.12f * std::cos(i * kPi / 10), 0.12f * std::sin(i * kPi / 10)});
    pr->SetMesh(Mesh::ExtrudedPolygon(circle, {0.15f, 1.0f}));
    auto brass = Material::Create(Shaders::Wood);
    brass->SetColor(Color::FromBytes(120, 72, 40));
    brass->SetColor("_HColor", Color(1.1f, 1.05f, 1.0f));
    pr->SetSharedMaterial(brass);
    return go;
}

void BuildScene() {
    GameObject* camGo = GameObject::Create("Main Camera");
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
    // Half width, half height and corner radius: the board is 6.8 by 9.2 units.
    const float bw = 3.4f, bh = 4.6f, br = 0.45f;
    for (int c = 0; c < 4; ++c) {
        // Corner centres run anticlockwise from the top right; the first is (2.95, 4.15).
        const Vec2 centre{c == 0 || c == 3 ? bw - br : -bw + br, c < 2 ? bh - br : -bh + br};
        for (int i = 0; i <= 6; ++i) {
            // Each corner is a quarter circle in 15 degree steps, starting where the previous one
            // stopped. Corner 0 ends at (2.95, 4.6) and corner 1 starts at (-2.95, 4.6), so
            // joining the points gives the straight top edge.
            const float a = (c * 90.0f + i * 15.0f) * kDeg2Rad;
            board.push_back(centre + Vec2{std::cos(a), std::sin(a)} * br);
        }
    }
    GameObject* boardGo = GameObject::Create("Board");
    boardGo->transform()->SetPosition({0, -0.4f, 0.6f});
    auto* boardR = boardGo->AddComponent<MeshRenderer>();
    boardR->SetMesh(Mesh::ExtrudedPolygon(board, {0.4f, 1.0f}));
    boardR->SetSharedMaterial(WoodMaterial(Color::FromBytes(196, 132, 82), 3));

    auto wood = WoodMaterial(Color::FromBytes(240, 196, 140), 5);
    auto faceA = Material::Create(Shaders::Wood);
    faceA->SetColor(Color::FromBytes(255, 120, 100));
    faceA->SetMainTexture(wood->MainTexture());
    faceA->SetMainTextureScale({0.35f, 0.35f});
    // Cloned so that a new colour doesn't repaint the first face.
    auto faceB = faceA->Clone();
    faceB->SetColor(Color::FromBytes(110, 200, 140));
    auto faceC = faceA->Clone();
    faceC->SetColor(Color::FromBytes(120, 160, 250));

    // A concave "L" and a star, hanging from their pins.
    const Vec2 ell[] = {{-0.6f, 0.3f}, {0.5f, 0.3f}, {0.5f, -0.6f}, {1.6f, -0.6f}, {1.6f, -1.7f}, {-0.6f, -1.7f}};
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Even points are tips at radius 1.3, odd ones notches at 0.55. The first tip points up,
        // and the shift by -1.2 puts it at y 0.1, so the star hangs from just under that tip.
        const float a = (90.0f + i * 36.0f) * kDeg2Rad, r = i % 2 ? 0.55f : 1.3f;
        star.push_back({r * std::cos(a), r * std::sin(a) - 1.2f});
    }
    const Vec2 tri[] = {{-1.2f, -2.2f}, {1.2f, -2.2f}, {0.0f, 0.4f}};
    Piece("Ell", ell, {-1.9f, 2.4f, 0}, wood, faceA)->GetComponent<SwingPiece>()->angle = 25;
    Piece("Star", star, {1.7f, 2.0f, 0}, wood, faceB);
    Piece("Triangle", tri, {-0.2f, -1.0f, 0}, wood, faceC)->GetComponent<SwingPiece>()->angle = -15;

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
    // A fixed seed, so the burst doesn't differ from run to run.
    ps->SetSeed(7);
    GameObject::Create("Keys")->AddComponent<ConfettiOnKey>()->confetti = ps;
}

// Caption and a button drawn through the overlay every frame, as the UI toolkit will.
struct Hud : Behaviour {
    void LateUpdate() override {
        ScreenBatch& b = Graphics::Get().Overlay();
        const float w = float(Screen::Width()), h = float(Screen::Height());
        // Sizes are laid out for a height of 960 and scale with it: at 1920 the button is 520 by
        // 168 pixels. The width just centres it.
        const float k = h / 960.0f;
        const Rect button{w * 0.5f - 130 * k, 50 * k, 260 * k, 84 * k};
        // The button's shadow, added first so that the button covers it.
        b.AddRect({button.x + 4 * k, button.y - 6 * k, button.width, button.height}, Color(0.45f, 0.25f, 0.1f, 0.35f));
        b.AddRect(button, Color::FromBytes(255, 170, 60));
        TextStyle st;
        st.size = 44 * k;
        st.bold = true;
        st.alignment = TextAnchor::MiddleCenter;
        b.AddText("下一关", st, button, Color::White());
        st.size = 26 * k;
        st.bold = false;
        b.AddText("Drag a piece · 拖动木块", st, {0, h - 70 * k, w, 50 * k}, Color(0.2f, 0.22f, 0.3f, 0.85f));
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"window_demo: the renderer on its own (wood, pins, text, confetti)."};
    bool headless = false;
    int frames = 120;
    int width = 540, height = 960;
    std::string shot;
    int shotFrame = -1;
    cli.add_flag("--headless", headless, "Render through EGL without a window; a script plays");
    cli.add_option("--frames", frames, "Frames to run before quitting (0: until closed, window only)");
    cli.add_option("--width", width, "Drawable width in pixels");
    cli.add_option("--height", height, "Drawable height in pixels");
    cli.add_option("--screenshot", shot, "Write a PNG of the last frame");
    cli.add_option("--screenshot-frame", shotFrame, "Frame to take the screenshot at (default: the last)");
    CLI11_PARSE(cli, argc, argv);

    Runtime rt(headless ? std::make_unique<ManualClock>() : nullptr);
    GraphicsOptions o = headless ? GraphicsOptions{} : GraphicsOptions::FromEnvironment();
    // The environment can make a run headless without the flag, so the code below tests
    // o.headless.
    o.headless = headless || o.headless;
    o.width = width;
    o.height = height;
    o.title = "Pinwood · window demo";
    std::string error;
    if (!Graphics::Get().Init(o, &error)) {
        std::fprintf(stderr, "window_demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("window_demo: %s on %s\n", o.headless ? "headless" : "window", Graphics::Get().RendererName().c_str());
    BuildScene();
    GameObject::Create("Hud")->AddComponent<Hud>();

    ScriptedInput script;
    if (o.headless) {
        // Grab the star below its pin and pull it to the right, then let go.
        script.Drag(0, {370, 520}, {470, 560}, 10, 30);
        rt.AddInputSource(&script);
    }
    ParticleSystem* confetti = Runtime::Get().FindObjectOfType<ParticleSystem>();
    Time::SetTargetFrameRate(60);
    long long frame = 0;
    while (rt.IsPlaying() && (frames == 0 || frame < frames)) {
        if (frame == 20) confetti->Play();
        // With --frames 0 there is no last frame, so a screenshot then needs --screenshot-frame.
        const bool last = frames > 0 && frame == frames - 1;
        if (!shot.empty() && (shotFrame >= 0 ? frame == shotFrame : last)) Graphics::Get().CaptureScreenshot(shot);
        if (o.headless) rt.StepFrame();
        else rt.Step();
        ++frame;
    }
    if (!shot.empty()) std::printf("window_demo: wrote %s\n", shot.c_str());
    const FrameStats& st = Graphics::Get().LastFrameStats();
    std::printf("window_demo: %lld frames, last frame %d draw calls, %d triangles\n", frame, st.drawCalls, st.triangles);
    return 0;
}
