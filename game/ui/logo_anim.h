#pragma once
// A logo (or any image or text) that fades to 35% and back, over and over.

#include "engine/tween/tween.h"

namespace pinwood {

class LogoAnim : public engine::Behaviour {
  public:
    /// The running fade: 0.5 s to alpha 0.35, ping-ponging forever.
    engine::Sequence anim;

    /// At the first frame: the image on this object, else its text, starts fading.
    void Start() override;
    /// Stops the fade where it is.
    void OnDisable() override;
};

}  // namespace pinwood
