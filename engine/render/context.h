#pragma once
// OpenGL contexts (not a public header): EGL surfaceless for headless runs, SDL2 windows.

#include <memory>
#include <string>

namespace engine {

struct GraphicsOptions;

class GlContext {
  public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    /// Current on no thread, for another thread to make it current.
    virtual void Release() {}
    /// Show the default framebuffer's back buffer (windows only).
    virtual void Swap() {}
    virtual bool IsWindow() const = 0;
    /// Window: size in points and in drawable pixels.
    virtual void WindowSize(int& pointsW, int& pointsH, int& pixelsW, int& pixelsH) const {
        pointsW = pointsH = pixelsW = pixelsH = 0;
    }
    virtual void SetWindowSize(int /*pointsW*/, int /*pointsH*/) {}
    virtual float DisplayDpi() const { return 0; }
};

/// Whether EGL offers the surfaceless platform, without loading a driver or making a context
/// (those cost tens of megabytes); false with the reason in error.
bool HeadlessContextPossible(std::string& error);
/// A 3.3 core context on Mesa's surfaceless EGL platform; null with the reason in error.
std::unique_ptr<GlContext> CreateHeadlessContext(std::string& error);
/// A 3.3 core context in a new SDL window; null with the reason in error.
std::unique_ptr<GlContext> CreateWindowContext(const GraphicsOptions& options, std::string& error);

}  // namespace engine
