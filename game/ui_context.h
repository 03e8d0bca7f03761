#pragma once
// The registry through which game code finds a screen: UIContext::GetElement<UIShop>().

#include <vector>

#include "engine/object.h"
#include "game/ui_element.h"

namespace pinwood {

/// Static members only. The list is filled on first use with every UIElement that exists then
/// (inactive objects included); UpdateElements() replaces it with those on active objects.
class UIContext {
  public:
    UIContext() = delete;

    /// Every UIElement on an active scene object (disabled behaviours included). The game's
    /// igniter calls it at creation, after each scene load.
    static void UpdateElements();
    /// The first registered element that is a T, or null.
    template <class T>
    static T* GetElement() {
        for (const engine::Ref<UIElement>& e : Elements())
            if (T* t = dynamic_cast<T*>(e.Get())) return t;
        return nullptr;
    }
    /// A new list of every registered T, in registry order (empty, never null, when none).
    template <class T>
    static std::vector<T*> GetElements() {
        std::vector<T*> out;
        for (const engine::Ref<UIElement>& e : Elements())
            if (T* t = dynamic_cast<T*>(e.Get())) out.push_back(t);
        return out;
    }
    /// The registry list itself (entries of destroyed screens read as none).
    static std::vector<engine::Ref<UIElement>>& GetAll() { return Elements(); }
    /// Forget the list, so the next use fills it again (tests; a new runtime).
    static void Reset();

  private:
    static std::vector<engine::Ref<UIElement>>& Elements();
    static inline std::vector<engine::Ref<UIElement>> _elements;
    static inline bool _filled = false;
};

}  // namespace pinwood
