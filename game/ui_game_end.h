#pragma once
// Stand-in for the level-end screen (UIGameEnd) until the screen exists in game/ui: Activate()
// is where a won level hands over, and with no screen to show the next level loads at once.

namespace pinwood {

class UIGameEnd {
  public:
    static UIGameEnd& Instance();
    void Activate();
    int Activations = 0;
};

}  // namespace pinwood
