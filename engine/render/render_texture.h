#pragma once
// Render textures: off-screen colour targets a camera can draw into, read back as images.

#include <memory>
#include <string>

#include "engine/resources.h"

namespace engine {

class RenderTexture {
  public:
    /// width x height RGBA8 with a depth buffer; msaaSamples > 1 smooths edges (resolved on read).
    RenderTexture(int width, int height, int msaaSamples = 1);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Samples() const { return samples_; }

    /// The pixels as drawn so far (top row first), or null without a graphics context.
    std::shared_ptr<Texture> ReadPixels() const;
    bool WritePng(const std::string& file) const;

  private:
    int width_, height_, samples_;
};

}  // namespace engine
