// The renderer end to end, headless: shared materials, shadows, textures through a render texture,
// headless frames only when asked, text and particles reaching the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "render_fixture.h"

namespace render_test {
namespace {

// Hands back the renderer so a caller can switch its shadows or move it. The material is stored as
// the same object, not a copy, which is what lets several quads share one.
MeshRenderer* MakeQuad(const char* name, Vec3 position, float size, std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMesh(Mesh::Quad(size, size));
    r->SetSharedMaterial(std::move(material));
    return r;
}

// Reads the picture anew on each call, so a change made just before to a material, a setting or a
// transform shows in the result. The projected point counts y from the bottom, and ScreenPixel
// turns that into an image row.
Rgba At(Graphics& g, Camera* cam, Vec3 world) {
    auto img = g.ReadPixels();
    return ScreenPixel(*img, cam->WorldToScreenPoint(world).xy());
}

// Ranges from 0 to 765; alpha is left out.
int Brightness(Rgba c) {
    return c.r + c.g + c.b;
}

using RenderTest = HeadlessRender;

TEST_F(RenderTest, ChangingASharedMaterialRecoloursEveryRendererUsingIt) {
    Camera* cam = MakeCamera();
    auto shared = Material::Create(Shaders::Unlit);
    shared->SetColor(Color(1, 0, 0));
    // The quads reach from -3 to -1 and from 1 to 3, so the sampled centres are well away from an
    // edge.
    MeshRenderer* left = MakeQuad("Left", {-2, 0, 0}, 2, shared);
    MeshRenderer* right = MakeQuad("Right", {2, 0, 0}, 2, shared);
    Graphics& g = Graphics::Get();

    // Exact comparison works because the colours used here have channels of only 0 or 1, which
    // become 0 or 255.
    auto expect = [&](Vec3 where, int r, int gg, int b) {
        const Rgba c = At(g, cam, where);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, gg);
        EXPECT_EQ(c.b, b);
    };
    expect({-2, 0, 0}, 255, 0, 0);
    expect({2, 0, 0}, 255, 0, 0);

    // Nothing is set on the renderers themselves; both must pick up the new colour through the
    // material they share.
    shared->SetColor(Color(0, 0, 1));
    expect({-2, 0, 0}, 0, 0, 255);
    expect({2, 0, 0}, 0, 0, 255);

    // A renderer's own copy leaves the shared one (and the other renderer) alone.
    right->GetMaterial()->SetColor(Color(0, 1, 0));
    expect({-2, 0, 0}, 0, 0, 255);
    expect({2, 0, 0}, 0, 255, 0);
    // Asking the right quad for its own material has put a copy in its slot, so its SharedMaterial
    // no longer returns the common one.
    EXPECT_EQ(left->SharedMaterial(), shared);
    EXPECT_NE(right->SharedMaterial(), shared);
}

TEST_F(RenderTest, ShadowCastingOnAndOffIsVisibleOnTheReceiver) {
    Camera* cam = MakeCamera();
    Graphics& g = Graphics::Get();
    // The light moves one unit in x for each unit in z. The caster at z = 0 covers x from -1.5 to
    // -0.5, so on the board at z = 2 its shadow covers 0.5 to 1.5, centred on the sampled x = 1.
    g.Settings().lightDirection = {1, 0, 1};  // travelling right and into the scene
    auto wood = Material::Create(kLitShader);
    wood->SetColor(Color(0.9f, 0.7f, 0.5f));
    MakeQuad("Board", {0, 0, 2}, 8, wood);
    MeshRenderer* caster = MakeQuad("Caster", {-1, 0, 0}, 1, wood);
    // The shadow falls two units to the right on the board, clear of the caster itself.
    const Vec3 shadowed{1, 0, 2}, open{-2.5f, 2.5f, 2};

    // Both readings are taken with casting on: one inside the shadow, one in the open as a
    // control.
    const int litShadowed = Brightness(At(g, cam, shadowed));
    const int litOpen = Brightness(At(g, cam, open));
    caster->SetShadowCasting(false);
    const int offShadowed = Brightness(At(g, cam, shadowed));
    // The margin of 60 out of 765 asks for a shadow that can be seen, not a rounding difference.
    EXPECT_LT(litShadowed + 60, offShadowed) << "casting on darkens the board behind the piece";
    EXPECT_EQ(Brightness(At(g, cam, open)), litOpen) << "away from the shadow nothing changes";

    // Casting goes back on first, so that only the scene-wide switch can account for the missing
    // shadow.
    caster->SetShadowCasting(true);
    g.Settings().shadows = false;
    EXPECT_EQ(Brightness(At(g, cam, shadowed)), offShadowed) << "shadows off scene-wide";
}

// A 16 x 8 camera target with a 16 x 8 quad filling it exactly: one texel per pixel.
class TextureRoundTrip : public HeadlessRender {
  protected:
    void SetUp() override {
        HeadlessRender::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // set-up would go on with no graphics context.
        if (HasFatalFailure()) return;
        GameObject* go = GameObject::Create("Camera");
        go->transform()->SetPosition({0, 0, -4});
        cam = go->AddComponent<Camera>();
        // At distance 4 a 90 degree view is 2 * 4 * tan(45) = 8 units high, and the 2:1 target
        // makes it 16 wide, the size of the quad.
        cam->SetFieldOfView(90);
        target = std::make_shared<RenderTexture>(16, 8);
        cam->SetTargetTexture(target);
        std::vector<uint8_t> px(16 * 8 * 4);
        // Neighbouring bytes differ widely (11, 48, 85, then alpha, then 159), so a flipped or
        // shifted picture can't match. Alpha stays at 255 because the picture shader discards
        // anything under half.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 37 + 11) % 256);
        texture = Texture::FromPixels(16, 8, px);
        auto m = Material::Create(kPictureShader);
        m->SetMainTexture(texture);
        GameObject* q = GameObject::Create("Picture");
        auto* r = q->AddComponent<MeshRenderer>();
        r->SetMesh(Mesh::Quad(16, 8));
        r->SetSharedMaterial(m);
        // The picture shader darkens its colour by the shadow on it, which would upset a byte for
        // byte comparison.
        r->SetShadowCasting(false);
        r->SetReceiveShadows(false);
    }
    // Allows one step of rounding per channel. The sizes are checked first because the loop
    // indexes both buffers by the length of a.
    void ExpectSame(const Texture& a, const Texture& b) {
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int worst = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            // Reports just the first bad channel, with its place: byte 70 of a 16 wide image is
            // pixel 17, so x = 1, y = 1, channel 2.
            if (std::abs(a.pixels[i] - b.pixels[i]) > 1 && worst <= 1)
                ADD_FAILURE() << "first difference at pixel " << i / 4 % size_t(a.width) << ", "
                              << i / 4 / size_t(a.width) << " channel " << i % 4 << ": " << int(a.pixels[i])
                              << " vs " << int(b.pixels[i]);
            // Has to come after the report above; updated earlier, worst would already be over 1
            // and no position would be printed.
            worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
        }
        EXPECT_LE(worst, 1) << "largest channel difference";
    }
    Camera* cam = nullptr;
    std::shared_ptr<RenderTexture> target;
    std::shared_ptr<Texture> texture;
};

TEST_F(TextureRoundTrip, PixelsFromMemoryComeBackThroughARenderTexture) {
    // A headless context draws no frame by itself, so the target has to be rendered before it is
    // read.
    Graphics::Get().RenderNow();
    auto back = target->ReadPixels();
    ASSERT_NE(back, nullptr);
    ExpectSame(*back, *texture);  // same orientation too: top row first both ways

    // Changing the pixels and the revision uploads again.
    texture->pixels[0] = 255 - texture->pixels[0];
    ++texture->revision;
    Graphics::Get().RenderNow();
    // The first byte went from 11 to 244, far beyond the tolerance, so a stale upload would be
    // caught.
    ExpectSame(*target->ReadPixels(), *texture);
}

TEST_F(TextureRoundTrip, RemovingTheTextureDrawsTheColourAlone) {
    // The fixture creates a single MeshRenderer, so this can only find the picture.
    auto* r = FindObjectOfType<MeshRenderer>();
    r->SharedMaterial()->SetMainTexture(nullptr);
    r->SharedMaterial()->SetColor(Color(0.5f, 1, 0));
    Graphics::Get().RenderNow();
    const Rgba c = PixelAt(*target->ReadPixels(), 3, 3);
    // Half of 255 is 127.5, which may round either way.
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
}

// A fine checkerboard drawn four texels to a pixel reads its smaller, averaged levels: grey, with
// no black (levels missing) and no aliased black and white. Sizes a power of two and not.
TEST_F(TextureRoundTrip, AShrunkenPictureIsDrawnFromItsAveragedSmallerLevels) {
    for (const auto& [w, h] : {std::pair{64, 32}, std::pair{60, 30}}) {
        std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (size_t c = 0; c < 3; ++c)
                    px[static_cast<size_t>(y * w + x) * 4 + c] = (x + y) % 2 ? 255 : 0;
        FindObjectOfType<MeshRenderer>()->SharedMaterial()->SetMainTexture(Texture::FromPixels(w, h, px));
        Graphics::Get().RenderNow();
        const auto img = target->ReadPixels();
        int lo = 255, hi = 0;
        for (size_t i = 0; i < img->pixels.size(); i += 4) {
            lo = std::min<int>(lo, img->pixels[i]);
            hi = std::max<int>(hi, img->pixels[i]);
        }
        EXPECT_GE(lo, 112) << w << "x" << h;
        EXPECT_LE(hi, 144) << w << "x" << h;
    }
}

// A picture loaded from its file is held once, on the GPU: the CPU copy goes after the upload and
// is read from the file again when a new context needs it. Pixels made in memory stay.
TEST_F(TextureRoundTrip, ALoadedPictureLetsItsCpuCopyGoAndIsReadAgainForANewContext) {
    const std::filesystem::path dir = OutputDir() / "cpu-copy";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(texture->WritePng((dir / "picture.png").string()));
    Resources& res = Resources::Get();
    res.AddRoot(dir.string());
    std::shared_ptr<Texture> loaded = res.LoadTexture("picture");
    ASSERT_TRUE(loaded);
    auto* r = FindObjectOfType<MeshRenderer>();
    r->SharedMaterial()->SetMainTexture(loaded);
    Graphics& g = Graphics::Get();
    g.RenderNow();
    ExpectSame(*target->ReadPixels(), *texture);
    EXPECT_TRUE(loaded->pixels.empty());
    EXPECT_EQ(loaded->width, 16);
    g.RenderNow();  // drawn from the GPU's copy
    ExpectSame(*target->ReadPixels(), *texture);

    // A context of its own, as after the renderer started again: the picture goes up again.
    g.Shutdown();
    GraphicsOptions o = Options();
    ASSERT_TRUE(g.Init(o));
    g.RenderNow();
    ExpectSame(*target->ReadPixels(), *texture);

    // Pixels made in memory have no file to come back from: they stay.
    r->SharedMaterial()->SetMainTexture(texture);
    g.RenderNow();
    EXPECT_EQ(texture->pixels.size(), size_t(16 * 8 * 4));
}

TEST_F(RenderTest, HeadlessDrawsOnlyWhenAskedAndScreenshotsAreThePicture) {
    MakeCamera(10, Color(0.2f, 0.4f, 0.6f));
    Graphics& g = Graphics::Get();
    const int64_t before = g.FramesDrawn();
    runtime_->StepFrames(5);
    EXPECT_EQ(g.FramesDrawn(), before);
    EXPECT_TRUE(g.IsReady());
    EXPECT_FALSE(g.HasContext()) << "nothing drawn yet: no GL context, no render targets";

    g.RequestRender();
    runtime_->StepFrame();
    EXPECT_EQ(g.FramesDrawn(), before + 1);
    EXPECT_TRUE(g.HasContext());

    const auto file = OutputDir() / "headless_capture.png";
    std::filesystem::remove(file);
    g.CaptureScreenshot(file.string());
    runtime_->StepFrame();
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto png = Texture::Decode(bytes);
    ASSERT_NE(png, nullptr);
    auto now = g.ReadPixels();
    EXPECT_EQ(png->width, 64);
    EXPECT_EQ(png->pixels, now->pixels);
    const Rgba c = PixelAt(*png, 10, 10);
    EXPECT_NEAR(c.r, 51, 1);
    EXPECT_NEAR(c.g, 102, 1);
    EXPECT_NEAR(c.b, 153, 1);
    EXPECT_EQ(c.a, 255);

    Screen::SetResolution(32, 48);
    EXPECT_EQ(Screen::Width(), 32);
    auto resized = g.ReadPixels();
    EXPECT_EQ(resized->width, 32);
    EXPECT_EQ(resized->height, 48);
}

TEST_F(RenderTest, AContextMadeAheadIsTheOneTheFirstFrameDrawsWith) {
    MakeCamera(10, Color(0.2f, 0.4f, 0.6f));
    Graphics& g = Graphics::Get();
    g.PrepareContext();
    runtime_->StepFrames(3);  // the scene goes on meanwhile; nothing is drawn
    EXPECT_EQ(g.FramesDrawn(), 0);
    const Rgba c = PixelAt(*g.ReadPixels(), 5, 5);
    EXPECT_TRUE(g.HasContext());
    EXPECT_NEAR(c.b, 153, 1);
    g.PrepareContext();  // made already: nothing happens
    EXPECT_NEAR(PixelAt(*g.ReadPixels(), 5, 5).g, 102, 1);
}

// A headless run draws a frame or two a level: what the last level left behind is let go from the
// GPU at the next frame drawn, not after some count of frames it may never reach.
TEST_F(RenderTest, TheGpuCopiesOfDeadMeshesAndTexturesGoWithTheNextFrameDrawn) {
    MakeCamera();
    auto picture = Material::Create(Shaders::Unlit);
    picture->SetMainTexture(Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200)));
    MeshRenderer* quad = MakeQuad("Quad", {0, 0, 0}, 2, picture);
    picture.reset();
    Graphics& g = Graphics::Get();
    g.RenderNow();
    const FrameStats with = g.LastFrameStats();
    Destroy(quad->gameObject());
    runtime_->StepFrame();
    g.RenderNow();
    EXPECT_EQ(g.LastFrameStats().gpuMeshes, with.gpuMeshes - 1);
    EXPECT_EQ(g.LastFrameStats().gpuTextures, with.gpuTextures - 1);
}

TEST_F(RenderTest, TransparentDrawsAfterOpaqueAndBlendOverThem) {
    Camera* cam = MakeCamera();
    auto glass = Material::Create(Shaders::Unlit);
    glass->SetColor(Color(1, 1, 1, 0.5f));
    // Nearer to the camera but added first: it still draws after the opaque quad behind it.
    MakeQuad("Glass", {0, 0, -1}, 2, glass);
    auto red = Material::Create(kPictureShader);
    red->SetColor(Color(1, 0, 0));
    MakeQuad("Red", {0, 0, 1}, 4, red)->SetShadowCasting(false);
    // Half white over red keeps red at 255 and lifts green and blue from 0 to 127.5. Had the glass
    // been drawn first, the red behind it could not have been blended in.
    const Rgba c = At(Graphics::Get(), cam, {0, 0, -1});
    EXPECT_EQ(c.r, 255);
    EXPECT_NEAR(c.g, 128, 1);
    EXPECT_NEAR(c.b, 128, 1);
}

TEST_F(RenderTest, APictureBehindAMaskShowsOnlyWhereTheMaskCovers) {
    Camera* cam = MakeCamera();
    Graphics& g = Graphics::Get();
    auto blue = Material::Create(kPictureShader);
    blue->SetColor(Color(0, 0, 1));
    // The plain blue backdrop gives a known colour wherever the picture is hidden or transparent.
    MakeQuad("Backdrop", {0, 0, 2}, 12, blue)->SetShadowCasting(false);

    // 2 x 2 texels, top row first: red everywhere but the bottom-left one, which is transparent.
    std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 255};
    auto picture = Material::Create(kPictureShader);
    picture->SetMainTexture(Texture::FromPixels(2, 2, px));
    // Ties the picture to the mask: it is drawn only where a mask covers the same pixels.
    picture->SetFloat("_StencilRef", 1);
    MakeQuad("Picture", {0, 0, 0}, 4, picture)->SetShadowCasting(false);

    // Nearer the camera than the picture, over the left half of the view; it must not hide it.
    auto maskMaterial = Material::Create(Shaders::Mask);
    // Eight units wide and centred on x = -4, it ends at x = 0. That edge lies on the camera's
    // axis, so it splits the view in the middle even though mask and picture are at different
    // depths.
    MeshRenderer* mask = MakeQuad("Mask", {-4, 0, -1}, 8, maskMaterial);
    mask->SetShadowCasting(false);

    auto expect = [&](Vec3 where, int r, int gg, int b, const char* what) {
        const Rgba c = At(g, cam, where);
        EXPECT_EQ(c.r, r) << what;
        EXPECT_EQ(c.g, gg) << what;
        EXPECT_EQ(c.b, b) << what;
    };
    // The picture spans -2 to 2, two units per texel, so (-1, 1) and the like are texel centres
    // and filtering can't mix in a neighbour.
    expect({-1, 1, 0}, 255, 0, 0, "under the mask: the picture's own colour");
    expect({1, 1, 0}, 0, 0, 255, "away from the mask: nothing of the picture");
    expect({-1, -1, 0}, 0, 0, 255, "a transparent texel draws nothing, even under the mask");
    // This point lies under the mask but beyond the left edge of the picture, so only the backdrop
    // may show.
    expect({-3, 0, 0}, 0, 0, 255, "the mask itself is never seen");

    // Emission is added after texture times colour and then clamped at 1, so the red texel turns
    // white.
    picture->SetColor("_Emission", Color::White());
    expect({-1, 1, 0}, 255, 255, 255, "white emission: white texels");
    expect({1, 1, 0}, 0, 0, 255, "still hidden away from the mask");

    // Emission goes back to black so that the checks after the move look for red again. The mask
    // now covers x from 0 to 8.
    picture->SetColor("_Emission", Color::Black());
    mask->transform()->SetPosition({4, 0, -1});
    expect({1, 1, 0}, 255, 0, 0, "the mask moved: revealed there");
    expect({-1, 1, 0}, 0, 0, 255, "and hidden where it left");
}

TEST(TextLayoutTest, ChineseCaptionsHaveGlyphsAndAlign) {
    auto font = Font::Default();
    ASSERT_NE(font, nullptr) << "no CJK font installed (fonts-wqy-microhei)";
    for (char32_t c : {U'完', U'美', U'下', U'一', U'关', U'A'})
        EXPECT_TRUE(font->HasGlyph(c)) << uint32_t(c);

    TextLayout l;
    TextStyle style;
    style.size = 40;
    style.alignment = TextAnchor::MiddleCenter;
    // The centre of this box is (250, 110), well away from the origin, so a layout that ignored
    // the box position would fail.
    const Rect box{100, 50, 300, 120};
    font->Layout("完美!", style, box, l);
    ASSERT_EQ(l.glyphs.size(), 3u);
    for (const GlyphQuad& q : l.glyphs) {
        // The limit is low because the exclamation mark is narrow; it only rules out empty quads.
        EXPECT_GT(q.rect.width, 2);
        EXPECT_GT(q.rect.height, 2);
    }
    EXPECT_LT(l.glyphs[0].rect.x, l.glyphs[1].rect.x);
    EXPECT_NEAR(l.bounds.Center().x, box.Center().x, 1.0f);
    EXPECT_NEAR(l.bounds.Center().y, box.Center().y, 1.0f);
    EXPECT_EQ(l.lineCount, 1);

    style.alignment = TextAnchor::UpperLeft;
    style.wrap = true;
    // The same layout object is used again. The first text was centred on x = 250, so glyphs left
    // over from it would break the right-hand limit of 200.5 below.
    font->Layout("Turn every piece until the picture is whole 直到图片完整", style, {0, 0, 200, 400}, l);
    EXPECT_GE(l.lineCount, 3);
    for (const GlyphQuad& q : l.glyphs) EXPECT_LE(q.rect.x + q.rect.width, 200.5f);
}

TEST_F(RenderTest, OverlayTextLandsInsideItsLayout) {
    MakeCamera(10, Color::Black());
    Graphics& g = Graphics::Get();
    // The resize comes before the text is added, so the layout box and the screen have the same
    // 200 x 100 size.
    Screen::SetResolution(200, 100);
    TextStyle st;
    st.size = 40;
    st.alignment = TextAnchor::MiddleCenter;
    const Rect drawn = g.Overlay().AddText("下一关", st, {0, 0, 200, 100}, Color::White());
    auto img = g.ReadPixels();
    int inside = 0, outside = 0;
    for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
            // Image rows count from the top and the layout from the bottom, so row 0 has its
            // centre at y = 99.5.
            const Vec2 p{float(x) + 0.5f, float(img->height - 1 - y) + 0.5f};
            const bool lit = PixelAt(*img, x, y).r > 128;
            if (!lit) continue;
            // One pixel of slack on each side leaves room for soft glyph edges.
            const bool in = p.x >= drawn.x - 1 && p.x <= drawn.x + drawn.width + 1 && p.y >= drawn.y - 1 &&
                            p.y <= drawn.y + drawn.height + 1;
            (in ? inside : outside)++;
        }
    // Without this lower bound a blank picture would pass, since it has no pixels outside either.
    EXPECT_GT(inside, 150) << "the three characters cover a fair share of their box";
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, ParticleBurstsFlyFallFadeAndDraw) {
    Camera* cam = MakeCamera(10, Color::Black());
    GameObject* go = GameObject::Create("Sparks");
    auto* ps = go->AddComponent<ParticleSystem>();
    ParticleSettings& s = ps->Settings();
    s.burstCount = 60;
    s.colors = {Color(1, 0.8f, 0.2f)};
    // Equal limits take the chance out of size and lifetime, and the fixed seed makes the rest
    // repeatable.
    s.sizeMin = s.sizeMax = 0.4f;
    s.lifetimeMin = s.lifetimeMax = 1.0f;
    s.spreadAngle = 180;
    ps->SetSeed(3);
    ps->Play();
    // The whole burst exists as soon as Play returns, before any frame is stepped.
    EXPECT_EQ(ps->ParticleCount(), 60);

    const Vec3 v0 = ps->Particles()[0].velocity;
    ps->Simulate(0.25f);
    // Only gravity may change the velocity: 9.81 * 0.25 takes about 2.45 from y. A quarter second
    // is under the one second lifetime, so particle 0 is still the same one.
    EXPECT_NEAR(ps->Particles()[0].velocity.y, v0.y - 9.81f * 0.25f, 1e-3f);

    auto img = Graphics::Get().ReadPixels();
    int lit = 0;
    // Steps four bytes at a time to look at red alone, and adds 1 for each bright pixel.
    for (size_t i = 0; i < img->pixels.size(); i += 4) lit += img->pixels[i] > 100;
    EXPECT_GT(lit, 40) << "the burst is visible";
    (void)cam;

    runtime_->StepFrames(60);  // past every particle's lifetime
    EXPECT_FALSE(ps->IsAlive());
    // Played again so that Clear has live particles to remove.
    ps->Play();
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
}

// Frames that draw by themselves (a window's; here headless with renderEveryFrame) are skipped
// while nothing on screen changes, and drawn again by whatever changes the picture.
struct CaptionWriter : Behaviour {
    std::string text = "12";
    void LateUpdate() override {
        TextStyle style;
        style.size = 12;
        Graphics::Get().Overlay().AddText(text, style, {0, 0, 48, 20}, Color::White());
    }
};

class DrawOnChange : public HeadlessRender {
  protected:
    GraphicsOptions Options() const override {
        GraphicsOptions o = HeadlessRender::Options();
        o.renderEveryFrame = true;
        return o;
    }
    // Frames drawn over n more frames.
    int64_t DrawnOver(int n) {
        const int64_t before = Graphics::Get().FramesDrawn();
        runtime_->StepFrames(n);
        return Graphics::Get().FramesDrawn() - before;
    }
};

TEST_F(DrawOnChange, AStillScreenIsDrawnOnceAndEachChangeOnceMore) {
    MakeCamera(10, Color(0.1f, 0.1f, 0.1f));
    auto paint = Material::Create(Shaders::Unlit);
    paint->SetColor(Color(1, 0, 0));
    MeshRenderer* quad = MakeQuad("Quad", {0, 0, 0}, 2, paint);
    GameObject* sparksGo = GameObject::Create("Sparks");
    auto* sparks = sparksGo->AddComponent<ParticleSystem>();
    sparks->Settings().lifetimeMin = sparks->Settings().lifetimeMax = 0.2f;
    Graphics& g = Graphics::Get();
    EXPECT_EQ(DrawnOver(5), 1) << "the first frame, then nothing new";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a moved object",
         [&] {
             quad->transform()->SetPosition({0.5f, 0, 0});
         }},
        {"a material colour", [&] { paint->SetColor(Color(0, 1, 0)); }},
        {"a renderer switched off", [&] { quad->SetEnabled(false); }},
        {"the camera's background", [&] { Camera::Main()->SetBackgroundColor(Color::White()); }},
        {"the lighting",
         [&] {
             g.Settings().lightDirection = {0, -1, 1};
         }},
        {"the window uncovered", [&] { g.Invalidate(); }},
        {"the screen's size", [&] { Screen::SetResolution(48, 64); }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_EQ(DrawnOver(4), 1) << c.what;
    }

    // The overlay is built anew each frame: the same text each frame is a still screen.
    auto* caption = GameObject::Create("Caption")->AddComponent<CaptionWriter>();
    EXPECT_EQ(DrawnOver(4), 1) << "a caption appears";
    caption->text = "13";
    EXPECT_EQ(DrawnOver(4), 1) << "the caption changes";

    // Live particles move every frame; once they are gone, the screen is still again.
    sparks->Play();
    EXPECT_EQ(DrawnOver(6), 6) << "particles in flight";
    runtime_->StepFrames(30);
    EXPECT_EQ(DrawnOver(4), 0) << "the burst is over";

    // A capture draws even an unchanged screen.
    const auto file = OutputDir() / "still_capture.png";
    std::filesystem::remove(file);
    g.CaptureScreenshot(file.string());
    EXPECT_EQ(DrawnOver(1), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DrawOnChange, SwitchedOffItDrawsEveryFrame) {
    MakeCamera();
    GraphicsOptions o = Options();
    o.drawOnlyChanges = false;
    ASSERT_TRUE(Graphics::Get().Init(o));
    EXPECT_EQ(DrawnOver(5), 5);
}

}  // namespace
}  // namespace render_test
