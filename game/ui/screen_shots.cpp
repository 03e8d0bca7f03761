/*
 * Keeps the process's list of shots, one entry per name; a shot registered again keeps the
 * position of the one it replaces.
 */
#include "game/ui/screen_shots.h"

#include <utility>

namespace pinwood {

namespace {
std::vector<ScreenShot>& Shots() {
    static std::vector<ScreenShot> shots;
    return shots;
}
}  // namespace

void AddScreenShot(ScreenShot shot) {
    for (ScreenShot& s : Shots())
        if (s.Name == shot.Name) {
            s = std::move(shot);  // registering again replaces
            return;
        }
    Shots().push_back(std::move(shot));
}

const std::vector<ScreenShot>& ScreenShots() {
    return Shots();
}

}  // namespace pinwood
