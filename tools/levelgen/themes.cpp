/*
 * Turns palettes written as packed hex numbers into the JSON assets that the header describes. Two
 * fixed tables hold the background, pin, board and outline colours, and ColorThemeJson writes one
 * entry out field by field. Piece materials and wallpapers start from an id instead: their
 * functions set a name, texture path and tiling, then pass the object to ThemeColours, which adds
 * the colours for the base, selected and snapped states. The tables are built on first use and are
 * read-only afterwards.
 */
#include "tools/levelgen/themes.h"

#include <nlohmann/json.hpp>

#include "tools/levelgen/materials.h"
#include "tools/levelgen/wallpaper.h"
#include "tools/levelgen/wood.h"

namespace levelgen {

namespace {

ColorTheme Theme(const char* name, uint32_t top, uint32_t bottom, uint32_t pin, uint32_t board,
                 uint32_t outline) {
    return {name, Hex(top), Hex(bottom), Hex(pin), Hex(board), Hex(outline)};
}

// Takes the partly filled object by value and returns it with nine colour keys added. Only the
// three shadow colours depend on the tone; the others are constants, two of them chosen by the
// wallpaper flag.
engine::Json ThemeColours(engine::Json j, Rgb tone, bool wallpaper) {
    // The wood shader multiplies the texture by the colour and ramps from shadow to highlight;
    // white keeps the texture as drawn.
    const Rgb shadow = Mix(Shade(tone, -0.45), Hex(0x6A5A78), 0.2);
    j["BaseColor"] = ToJson(Hex(0xFFFFFF));
    j["BaseHighlightColor"] = ToJson(Hex(0xFFF8EC));
    j["BaseShadowColor"] = ToJson(shadow);
    j["SelectedColor"] = ToJson(wallpaper ? Hex(0xFFFFFF) : Hex(0xFFF1C8));
    j["SelectedHighlightColor"] = ToJson(Hex(0xFFFFFF));
    // Selected and snapped shadows are shifted from the base shadow, not from the tone, so
    // changing the base moves all three.
    j["SelectedShadowColor"] = ToJson(Shade(shadow, 0.25));
    j["SnappedColor"] = ToJson(wallpaper ? Hex(0xFFFFFF) : Hex(0xEDE6DF));
    j["SnappedHighlightColor"] = ToJson(Hex(0xF4EEE6));
    j["SnappedShadowColor"] = ToJson(Shade(shadow, -0.15));
    return j;
}

}  // namespace

const std::vector<ColorTheme>& ColorThemes() {
    static const std::vector<ColorTheme> t = {
        Theme("Peach Cream", 0xFFF3E0, 0xF7C9A2, 0xE8483D, 0xFFF8EE, 0x9A6A48),
        Theme("Mint", 0xE9FAF1, 0xA9DEC6, 0xFF7F50, 0xF5FFFA, 0x3F7F68),
        Theme("Sky", 0xE6F3FF, 0xA3CBF2, 0xFFB62E, 0xF4F9FF, 0x3C5F8E),
        Theme("Lavender", 0xF3EBFF, 0xC6B4F2, 0xFF5F9E, 0xFAF6FF, 0x5A4890),
        Theme("Rose", 0xFFEDF1, 0xF4AFC0, 0x3C8DF0, 0xFFF7F9, 0x8E3A55),
        Theme("Lemon", 0xFFFBE2, 0xF6DE8E, 0x5B6FE0, 0xFFFDF2, 0x8A6A22),
    };
    return t;
}

const std::vector<ColorTheme>& SecondColorThemes() {
    static const std::vector<ColorTheme> t = {
        Theme("Lagoon", 0x8FDCD2, 0x2F8F9A, 0xFFD23F, 0xE8FFFB, 0x1E4F58),
        Theme("Sunset", 0xFFC59A, 0xE8677E, 0x3C4FC8, 0xFFF1E8, 0x6E2A40),
        Theme("Night Blue", 0x8FB2F2, 0x3A4FA0, 0xFFB62E, 0xEEF3FF, 0x1F2A5E),
        Theme("Forest", 0xC4E69A, 0x4F9A5A, 0xE8483D, 0xF3FFE8, 0x2A4F2E),
        Theme("Plum", 0xE2B0E8, 0x7A4F9A, 0xFFCF3C, 0xFBF0FF, 0x3E2456),
        Theme("Coral Sand", 0xFFDDB0, 0xE9906E, 0x2F8FA0, 0xFFF6EC, 0x7A3E2A),
    };
    return t;
}

engine::Json ColorThemeJson(const ColorTheme& t) {
    engine::Json j = engine::Json::object();
    j["Name"] = t.name;
    j["BackgroundTop"] = ToJson(t.backgroundTop);
    j["BackgroundBottom"] = ToJson(t.backgroundBottom);
    j["Pin"] = ToJson(t.pin);
    j["Board"] = ToJson(t.board);
    j["Outline"] = ToJson(t.outline);
    return j;
}

engine::Json MaterialThemeJson(int id) {
    // The id is both the index into Materials() and the number in the texture path, so it must lie
    // within that list, and reordering the list changes which texture a material gets.
    const Material& m = Materials()[size_t(id)];
    engine::Json j = engine::Json::object();
    j["Id"] = id;
    j["Name"] = m.name;
    j["Tex"] = "PieceTextures/" + std::to_string(id);
    j["Tile"] = {kPieceTile, kPieceTile};
    return ThemeColours(j, MaterialTone(m), false);
}

engine::Json WallpaperThemeJson(int id) {
    engine::Json j = engine::Json::object();
    j["Id"] = id;
    j["Name"] = WallpaperName(id);
    j["Tex"] = "BackgroundTextures/" + std::to_string(id);
    j["Tile"] = {kWallpaperTile, kWallpaperTile};
    return ThemeColours(j, WallpaperTone(id), true);
}

}  // namespace levelgen
