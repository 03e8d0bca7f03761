/*
 * Makes the UI components known by name and builds screens from layout files. Loading a layout
 * registers the components first, since the template names them by string, then brings up the
 * event system and instantiates the template under the given parent.
 */
#include "engine/ui/ui.h"

#include "engine/log.h"

namespace engine::UI {

void RegisterComponents() {
    // Set before the registrations, so later calls return at once.
    static bool done = false;
    if (done) return;
    done = true;
    // These strings are the "type" values in layout files; changing one breaks the layouts that
    // use it.
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register<RectMask>("RectMask");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<TextLinks>("TextLinks");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<ScrollView>("ScrollView");
    ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
}

GameObject* LoadLayout(const std::string& path, Transform* parent) {
    RegisterComponents();
    // Touches start routing with the first layout, so screens work without further set-up.
    EventSystem::Get();
    auto tmpl = Resources::Get().LoadTemplate(path);
    // The failure is logged here, so callers need just a null check.
    if (!tmpl) {
        Debug::LogError("Layout '" + path + "' not found under any resource root");
        return nullptr;
    }
    return Resources::Get().Instantiate(*tmpl, parent);
}

}  // namespace engine::UI
