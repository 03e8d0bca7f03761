#pragma once
// Stand-in for the chest screen (UIChest) until the screen exists in game/ui: a win that opens
// the chest hands over to Activate(), and with no screen to show the next level loads at once.

namespace pinwood {

class UIChest {
  public:
    static UIChest& Instance();
    void Activate();
    int Activations = 0;
};

}  // namespace pinwood
