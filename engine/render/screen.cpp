/*
 * Holds the drawable size and density as process-wide values. SetResolution hands the request to a
 * ready graphics context, or else stores it directly through ReportSize.
 */
#include "engine/render/screen.h"

#include "engine/render/graphics.h"

namespace engine::Screen {

namespace {
int gWidth = 540;
int gHeight = 960;
float gDpi = 160.0f;
}  // namespace

int Width() {
    return gWidth;
}
int Height() {
    return gHeight;
}
float Dpi() {
    return gDpi;
}

void SetResolution(int width, int height) {
    // A non-positive width or height drops the whole request and keeps the old size.
    if (width <= 0 || height <= 0) return;
    Runtime* rt = Runtime::Current();
    Graphics* g = rt ? rt->FindService<Graphics>() : nullptr;
    if (g && g->IsReady())
        g->SetResolution(width, height);  // reports back the size it got
    else
        ReportSize(width, height);
}

void SetDpi(float dpi) {
    if (dpi > 0) gDpi = dpi;
}

void ReportSize(int width, int height) {
    gWidth = width;
    gHeight = height;
}

}  // namespace engine::Screen
