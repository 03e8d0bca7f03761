#pragma once
// The graphics service: one OpenGL 3.3 core context per runtime, either in an SDL2 window or
// headless through EGL's surfaceless platform (Mesa llvmpipe, no display server), and the
// renderer that draws every enabled camera's view in FramePhase::Render, then the screen overlay.
//
//   Graphics& g = Graphics::Get();
//   if (!g.Init(GraphicsOptions::FromEnvironment())) return 1;   // logged why
//   ... build the scene; Runtime::Run() ...
//   g.Screenshot("shot.png");
//
// Window mode draws and swaps every frame and feeds SDL's mouse, touch, key and window events into
// the runtime's input. Headless mode draws only when asked (RequestRender, CaptureScreenshot,
// ReadPixels, Screenshot) unless renderEveryFrame is set, so headless runs stay cheap.
// Without Init the service draws nothing; scenes still run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/geometry.h"
#include "engine/render/screen_batch.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace engine {

class Camera;
class Renderer;
class RenderTexture;
class WindowInput;

struct GraphicsOptions {
    bool headless = false;
    int width = 540;  ///< drawable pixels; portrait phone by default
    int height = 960;
    std::string title = "Untitled";
    bool vsync = true;
    bool resizable = true;
    int msaaSamples = 4;            ///< 1 = off
    bool renderEveryFrame = false;  ///< headless only: draw in every frame's Render phase
    float dpi = 0;                  ///< 0: the display's (window) or 160 (headless)
    int shadowMapSize = 2048;

    /// Why FromEnvironment chose headless ("no display", "PINWOOD_HEADLESS=1"); empty otherwise.
    std::string headlessReason;

    /// Headless when PINWOOD_HEADLESS=1 or there is no DISPLAY / WAYLAND_DISPLAY.
    static GraphicsOptions FromEnvironment();
};

/// Scene-wide lighting.
struct RenderSettings {
    /// The way the light travels (world). Default: from the upper left, in front of the scene.
    Vec3 lightDirection{0.35f, -0.55f, 1.0f};
    Color ambient{0.0f, 0.0f, 0.0f, 0.0f};  ///< u_Ambient: lit shaders add it to their light
    bool shadows = true;
    float shadowNormalBias = 0.02f;
};

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int shadowCasters = 0;
    int gpuTextures = 0;  ///< textures (pictures, glyph pages) held on the GPU after the frame
    int gpuMeshes = 0;    ///< meshes held on the GPU after the frame
};

class Graphics final : public RuntimeService {
  public:
    Graphics();
    ~Graphics() override;

    /// The graphics service of the current runtime (created on first use, without a context).
    static Graphics& Get();

    /// Create the window or headless context. False (and an error line saying what is missing)
    /// when it can't; the service then stays inert.
    bool Init(const GraphicsOptions& options, std::string* error = nullptr);
    void Shutdown();
    bool IsReady() const;
    bool IsHeadless() const { return options_.headless; }
    const GraphicsOptions& Options() const { return options_; }
    /// "llvmpipe (LLVM 15.0.6, 256 bits) | 4.5 (Core Profile) Mesa 22.3.6" and the like.
    std::string RendererName() const;

    RenderSettings& Settings() { return settings_; }

    /// Resize the window or the headless target (Screen::SetResolution lands here).
    void SetResolution(int width, int height);

    /// Screen-space draws of this frame (cleared as each frame begins), drawn over the cameras.
    ScreenBatch& Overlay() { return overlay_; }

    /// Draw every camera and the overlay now into the screen target (not presented).
    void RenderNow();
    /// Draw now and read the screen back (top row first): the window's own pixels in window mode.
    std::shared_ptr<Texture> ReadPixels();
    /// ReadPixels and write a PNG; false (and an error line) on failure.
    bool Screenshot(const std::string& file) { return Screenshot(file, true); }
    /// Write a PNG of the next drawn frame (the current one when asked before its Render phase).
    void CaptureScreenshot(const std::string& file);
    /// Headless: draw in this frame's Render phase (window mode draws every frame anyway).
    void RequestRender() { renderRequested_ = true; }
    /// Wait until the GPU (llvmpipe's threads) has finished everything asked of it.
    void Finish();

    /// Draw the scene into a render texture through one camera, now.
    void RenderCamera(Camera& camera);
    std::shared_ptr<Texture> ReadRenderTexture(const RenderTexture& target);

    const FrameStats& LastFrameStats() const { return stats_; }
    /// Frames drawn since Init (headless runs draw only when asked).
    int64_t FramesDrawn() const { return framesDrawn_; }

    void OnFrame(FramePhase phase) override;

    // ---- used by components; not for game code ----
    void AddRenderer(Renderer* r);
    void RemoveRenderer(Renderer* r);
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);
    const std::vector<Camera*>& Cameras() const { return cameras_; }
    struct Impl;  // GL objects and caches (gpu.h)

  private:
    void DrawFrame(bool present);
    void RenderShadows();
    void RenderView(Camera& camera);
    void RenderOverlay();
    void ResizeScreenTarget(int width, int height);
    std::shared_ptr<Texture> ReadScreen();
    bool Screenshot(const std::string& file, bool draw);

    GraphicsOptions options_;
    RenderSettings settings_;
    ScreenBatch overlay_;
    FrameStats stats_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Camera*> sortedCameras_;
    std::unique_ptr<WindowInput> windowInput_;
    std::vector<std::string> pendingCaptures_;
    bool renderRequested_ = false;
    int64_t framesDrawn_ = 0;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
