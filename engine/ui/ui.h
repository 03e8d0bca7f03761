#pragma once
// engine/ui: the screen-space UI toolkit. Canvases with ray-casters, rectangles with anchors,
// images (sprites, nine-slices, fills), raw images, rich texts with links, buttons, a scroll
// view, layout groups, the event system that routes touches, layout files, and tween shortcuts.
// It calls the engine core, the renderer's screen overlay and fonts, and the tweens.
//
// A layout file is a template (see engine/resources.h) under resources/UI/ whose objects carry
// the components below by their registered names, for example:
//
//   {"name": "Hud", "components": [
//      {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 1}},
//      {"type": "GraphicRaycaster"}, {"type": "UIIngame", "fields": {"LevelText": "Top/Level"}}],
//    "children": [
//      {"name": "Top", "components": [{"type": "RectTransform", "fields": {
//          "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 200]}}],
//       "children": [
//         {"name": "Level", "components": [{"type": "RectTransform"},
//            {"type": "Text", "fields": {"text": "关卡 1", "fontSize": 64}}]},
//         {"name": "Shop", "components": [{"type": "RectTransform"},
//            {"type": "Image", "fields": {"sprite": "UISprites/ButtonRound"}},
//            {"type": "Button", "fields": {"onClick": [{"target": "", "handler": "OnShopButton"}]}}]}]}]}
//
// Behaviours read their fields with FieldReader (fields.h): references are paths inside the
// layout, sprites are resource paths. Buttons (and other events) call handlers by name on the
// behaviours that offer them (handlers.h). LoadLayout instantiates one like any template.

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace engine {

namespace UI {
/// Register the toolkit's components with ComponentRegistry (idempotent; the canvas system and
/// LoadLayout call it).
void RegisterComponents();
/// Instantiate the layout at a resource path ("UI/Gallery") under parent; null (logged) when
/// the file is missing or malformed.
GameObject* LoadLayout(const std::string& path, Transform* parent = nullptr);
}  // namespace UI

}  // namespace engine
