#pragma once
// The authored theme records the configuration applies before each level: a colour theme
// (background gradient, pin, board and outline colours) and an unlockable theme (the texture,
// tiling and the three colour triples of a piece material or a wallpaper). Both are JSON
// resources: "ColorThemes/3", "UnlockableThemes/12", "UnlockableBackgrounds/4".

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Texture;
}

namespace pinwood {

class ColorTheme {
  public:
    /// Resource path it was loaded from ("" for themes made in code).
    std::string Path;
    engine::Color BackgroundTop = engine::Color::White();
    engine::Color BackgroundBottom = engine::Color::White();
    engine::Color Pin = engine::Color::White();
    engine::Color Board = engine::Color::White();
    engine::Color Outline = engine::Color::White();

    /// Missing fields keep their values; a field of the wrong type fails the whole record.
    static bool FromJson(const engine::Json& j, ColorTheme& out, std::string* why);
    /// The theme at a resource path; null (and an error line naming the path) when it is missing
    /// or unreadable.
    static std::shared_ptr<ColorTheme> Load(const std::string& path);

    /// After an edit: re-apply the colours of the running game (ChangeColor(false, -1)).
    void UPDATECOLORS() const;
};

class UnlockableTheme {
  public:
    std::string Path;
    int32_t Id = 0;
    std::shared_ptr<engine::Texture> Tex;
    engine::Vec2 Tile{1, 1};
    engine::Color BaseColor = engine::Color::White();
    engine::Color BaseHighlightColor = engine::Color::White();
    engine::Color BaseShadowColor = engine::Color::Black();
    engine::Color SelectedColor = engine::Color::White();
    engine::Color SelectedHighlightColor = engine::Color::White();
    engine::Color SelectedShadowColor = engine::Color::Black();
    engine::Color SnappedColor = engine::Color::White();
    engine::Color SnappedHighlightColor = engine::Color::White();
    engine::Color SnappedShadowColor = engine::Color::Black();

    /// "Tex" names a texture resource; a texture that can't be found fails the record, since a
    /// theme without its picture would leave the pieces blank.
    static bool FromJson(const engine::Json& j, UnlockableTheme& out, std::string* why);
    /// The theme at a resource path; null (and an error line) when it is missing or unreadable.
    static std::shared_ptr<UnlockableTheme> Load(const std::string& path);
    /// "UnlockableThemes/{id}" and "UnlockableBackgrounds/{id}".
    static std::string MaterialPath(int32_t id);
    static std::string BackgroundPath(int32_t id);

    /// Authoring: Id from the asset's name (the last part of its path, read as a decimal number)
    /// and Tex from "PieceTextures/{Id}". False (logged) when the name is not a number or the
    /// texture is missing; the theme is then left as it was.
    bool ASSIGNTEX();
    /// After an edit: re-apply the colours of the running game (ChangeColor(false, -1)).
    void UPDATECOLORS() const;
};

}  // namespace pinwood
