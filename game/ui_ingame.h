#pragma once
// Stand-in for the in-game HUD (UIIngame) until the screen exists in game/ui: it keeps the
// gameplay's calls in place and counts them, so tests can see them; it shows nothing.

namespace pinwood {

class UIIngame {
  public:
    static UIIngame& Instance();
    /// Called by the level manager as each level loads.
    void OnLevelStart();
    /// Called by the game manager at a level's first touch.
    void OnFirstInput();
    /// The HUD's confetti burst at a win.
    void PlayConfetti();
    int LevelStarts = 0;
    int FirstInputs = 0;
    int Confettis = 0;
};

}  // namespace pinwood
