#pragma once
// How a template names one of its objects from another: the path of names below a root
// ("" for the root itself, "Body/Pin" for a grandchild), as TemplateContext::Get reads it back.

#include <string>

namespace engine {
class Transform;
}

namespace pinwood {

/// Path of `target` below `root`; false (path untouched) when it is not under root.
bool PathBelow(const engine::Transform* root, const engine::Transform* target, std::string& path);

}  // namespace pinwood
