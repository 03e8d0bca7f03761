/*
 * Adds one to a public counter per gameplay event, on a single instance created at first use.
 */
#include "game/ui_ingame.h"

namespace pinwood {

UIIngame& UIIngame::Instance() {
    static UIIngame s;
    return s;
}
void UIIngame::OnLevelStart() {
    ++LevelStarts;
}
void UIIngame::OnFirstInput() {
    ++FirstInputs;
}
void UIIngame::PlayConfetti() {
    ++Confettis;
}

}  // namespace pinwood
