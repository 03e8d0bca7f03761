/*
 * Creates OpenGL 3.3 core contexts behind the GlContext interface, one kind with no window through
 * EGL's surfaceless platform and one kind with an SDL window. Each factory fills an object step by
 * step and returns it already current on the calling thread. When a step fails, it puts the cause
 * in `error` and returns null, and the half-built object's destructor undoes what was done so far.
 * Those destructors therefore have to cope with members that were never set.
 */
#include "engine/render/context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/render/graphics.h"

namespace engine {

// ---- EGL surfaceless ----

namespace {

class EglContext final : public GlContext {
  public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;

    // Unbinds before destroying, because EGL only marks a context for deletion while it is still
    // current. A null display means initialisation never succeeded, so there is nothing to undo.
    ~EglContext() override {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        // The display stays initialised: EGL displays are per process and cheap to keep.
    }
    // Passing no draw or read surface leaves the context without a default framebuffer, so drawing
    // needs a framebuffer object.
    bool MakeCurrent() override {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    }
    void Release() override { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    bool IsWindow() const override { return false; }
};

// Matches whole names in a space-separated list, since a plain substring search would accept a
// longer name. Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the hit at 0 is
// followed by '_' and rejected; the search resumes at 1 and accepts the hit at 19, which follows a
// space and ends the list. A null list, as a failed eglQueryString returns, counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Call this straight after the failing call: eglGetError reports only the latest EGL call on this
// thread and resets the code as it reads it.
std::string EglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return buf;
}

}  // namespace

constexpr const char* kHeadlessHint =
    " Headless rendering needs Mesa's EGL with the surfaceless platform (Debian: libegl-mesa0 "
    "libgl1-mesa-dri, installed by scripts/setup).";

// Asks for the client extensions, which EGL lists without a display, so this check opens and
// initialises nothing. `error` is written only when the answer is false.
bool HeadlessContextPossible(std::string& error) {
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) return true;
    error = std::string("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless).") + kHeadlessHint;
    return false;
}

std::unique_ptr<GlContext> CreateHeadlessContext(std::string& error) {
    const char* hint = kHeadlessHint;
    if (!HeadlessContextPossible(error)) return nullptr;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = std::string("eglGetPlatformDisplayEXT is missing.") + hint;
        return nullptr;
    }
    auto ctx = std::make_unique<EglContext>();
    ctx->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (ctx->display == EGL_NO_DISPLAY || !eglInitialize(ctx->display, &major, &minor)) {
        error = EglErrorText("eglInitialize on the surfaceless platform") + "." + hint;
        // Clearing the display makes the destructor return early instead of making EGL calls on a
        // display that was not initialised.
        ctx->display = EGL_NO_DISPLAY;
        return nullptr;
    }
    // EGL's current API is per thread and starts as OpenGL ES, so desktop OpenGL must be bound
    // before eglCreateContext for the core profile request to apply.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("eglBindAPI(EGL_OPENGL_API)") + "." + hint;
        return nullptr;
    }
    // We draw into our own framebuffer objects, so no config is needed when EGL allows that.
    EGLConfig config = nullptr;
    // With either extension `config` stays null, which eglCreateContext then accepts as "no
    // config"; otherwise the first config that can render desktop OpenGL is used.
    const char* displayExt = eglQueryString(ctx->display, EGL_EXTENSIONS);
    if (!HasExtension(displayExt, "EGL_KHR_no_config_context") &&
        !HasExtension(displayExt, "EGL_MESA_configless_context")) {
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(ctx->display, attrs, &config, 1, &n) || n < 1) {
            error = EglErrorText("eglChooseConfig") + "." + hint;
            return nullptr;
        }
    }
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
    ctx->context = eglCreateContext(ctx->display, config, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx->context == EGL_NO_CONTEXT) {
        error = EglErrorText("eglCreateContext (OpenGL 3.3 core)") + "." + hint;
        return nullptr;
    }
    if (!ctx->MakeCurrent()) {
        error = EglErrorText("eglMakeCurrent (surfaceless)") + "." + hint;
        return nullptr;
    }
    return ctx;
}

// ---- SDL window ----

namespace {

class SdlContext final : public GlContext {
  public:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // The context goes before the window it draws to, and the video subsystem last. SDL counts
    // subsystem starts, so this gives back only the one taken in CreateWindowContext.
    ~SdlContext() override {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window, context) == 0; }
    void Swap() override { SDL_GL_SwapWindow(window); }
    bool IsWindow() const override { return true; }
    // The first pair is in window units, the second in drawable pixels. They differ on a high-DPI
    // display: at a scale of 2, an 800x600 window can report 800x600 and 1600x1200.
    void WindowSize(int& pw, int& ph, int& xw, int& xh) const override {
        SDL_GetWindowSize(window, &pw, &ph);
        SDL_GL_GetDrawableSize(window, &xw, &xh);
    }
    void SetWindowSize(int w, int h) override { SDL_SetWindowSize(window, w, h); }
    // Returns the diagonal DPI of the display the window is on now, or 0 when SDL can't tell.
    float DisplayDpi() const override {
        float ddpi = 0;
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) != 0) return 0;
        return ddpi;
    }
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(const GraphicsOptions& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL can't open a window (") + SDL_GetError() +
                "). Without a display, run headless (--headless or PINWOOD_HEADLESS=1).";
        return nullptr;
    }
    // Created only once SDL has started, so the destructor's SDL_QuitSubSystem always has a start
    // to match.
    auto ctx = std::make_unique<SdlContext>();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn off-screen and copied in, so the window needs no depth or samples.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    ctx->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
    if (!ctx->window) {
        error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
        return nullptr;
    }
    ctx->context = SDL_GL_CreateContext(ctx->window);
    if (!ctx->context) {
        error = std::string("No OpenGL 3.3 core context for the window: ") + SDL_GetError();
        return nullptr;
    }
    if (!ctx->MakeCurrent()) {
        error = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        return nullptr;
    }
    // The swap interval applies to the current context, so this follows MakeCurrent. Its result is
    // ignored: a driver that refuses the setting doesn't stop the window from opening.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    return ctx;
}

}  // namespace engine
