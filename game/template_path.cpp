/*
 * Climbs from the target through its parents, collecting names until it meets the root, then joins
 * them in reverse order.
 */
#include "game/template_path.h"

#include <vector>

#include "engine/object.h"

namespace pinwood {

bool PathBelow(const engine::Transform* root, const engine::Transform* target, std::string& path) {
    std::vector<std::string> names;
    for (const engine::Transform* t = target; t; t = t->Parent()) {
        // Tested before the name is added, so the root's own name stays out of the path.
        if (t == root) {
            path.clear();
            for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
            return true;
        }
        names.push_back(t->gameObject()->Name());
    }
    return false;
}

}  // namespace pinwood
