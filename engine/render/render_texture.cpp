/*
 * Describes an off-screen target by size and sample count; its pixels are fetched through the
 * current runtime's graphics service, looked up on each read. WritePng builds on ReadPixels and
 * returns false when that yields null.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/render/graphics.h"

namespace engine {

// Values below 1 are raised to 1, so a 0 x -5 request becomes 1 x 1.
RenderTexture::RenderTexture(int width, int height, int msaaSamples)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), samples_(std::max(msaaSamples, 1)) {}

std::shared_ptr<Texture> RenderTexture::ReadPixels() const {
    Runtime* rt = Runtime::Current();
    Graphics* g = rt ? rt->FindService<Graphics>() : nullptr;
    if (!g || !g->IsReady()) {
        Debug::LogError("RenderTexture::ReadPixels: no graphics context; call Graphics::Init first");
        return nullptr;
    }
    return g->ReadRenderTexture(*this);
}

bool RenderTexture::WritePng(const std::string& file) const {
    auto t = ReadPixels();
    return t && t->WritePng(file);
}

}  // namespace engine
