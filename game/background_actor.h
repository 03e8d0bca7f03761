#pragma once
// The scene's background: in wood mode it shows the wooden wallpaper instead of the authored
// gradient, on its renderer or, on the main camera, as the camera's background.

#include "engine/object.h"

namespace pinwood {

class BackgroundActor : public engine::Behaviour {
  public:
    void Start() override;
};

}  // namespace pinwood
