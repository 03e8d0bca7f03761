#include "game/placeholders.h"

namespace pinwood {

void ResetPlaceholders() {
    UIIngame::Instance() = {};
    UIGameEnd::Instance() = {};
    UIChest::Instance() = {};
}

}  // namespace pinwood
