/*
 * Reads theme records from JSON resources and re-applies colours after an edit. Both Load methods
 * go through LoadTheme, which fetches the resource, lets the type's FromJson fill a new theme and
 * records the path once that succeeds. FromJson passes its fields through a ThemeReader, which
 * stops taking values at the first error, and works on a copy so that a failed read leaves the
 * caller's theme alone. The UPDATECOLORS methods change no theme; they ask the running game's
 * configuration to colour again.
 */
#include "game/themes.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "game/game_config.h"
#include "game/game_igniter.h"

namespace pinwood {

using engine::Json;

namespace {

// The kind is tested first because get<double>() throws on a value that is not a number.
bool Finite(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

/// Reads theme fields; the first problem wins and names the field.
struct ThemeReader {
    // Held by reference, so the JSON must outlive the reader.
    const Json& json;
    std::string error;

    // Takes three or four finite numbers; with three, alpha becomes 1, so [0.2, 0.4, 0.6] is
    // opaque. Components are not clamped to 0..1.
    void Color(const char* key, engine::Color& out) {
        auto it = json.find(key);
        if (it == json.end() || !error.empty()) return;
        const Json& c = *it;
        if (c.is_array() && (c.size() == 3 || c.size() == 4) && Finite(c[0]) && Finite(c[1]) &&
            Finite(c[2]) && (c.size() == 3 || Finite(c[3]))) {
            out = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                   c.size() == 4 ? c[3].get<float>() : 1.0f};
            return;
        }
        Fail(key, "a colour [r, g, b, a]");
    }
    void Vec2(const char* key, engine::Vec2& out) {
        auto it = json.find(key);
        if (it == json.end() || !error.empty()) return;
        const Json& v = *it;
        if (v.is_array() && v.size() == 2 && Finite(v[0]) && Finite(v[1])) {
            out = {v[0].get<float>(), v[1].get<float>()};
            return;
        }
        Fail(key, "a pair of numbers");
    }
    // The test looks at how the number is stored, not at its value, so 3.0 is refused here
    // although records::Reader accepts it.
    void Int(const char* key, int32_t& out) {
        auto it = json.find(key);
        if (it == json.end() || !error.empty()) return;
        if (it->is_number_integer() && it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX) {
            out = static_cast<int32_t>(it->get<int64_t>());
            return;
        }
        Fail(key, "a 32-bit integer");
    }
    void String(const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end() || !error.empty()) return;
        if (it->is_string()) {
            out = it->get<std::string>();
            return;
        }
        Fail(key, "a string");
    }
    // The key must be present, because at() throws on a missing one; the readers call this only
    // after finding it.
    void Fail(const char* key, const char* expected) {
        error = std::string("\"") + key + "\" should be " + expected + " but is " + json.at(key).dump();
    }
};

// T needs a default constructor, a static FromJson and a Path member.
template <class T>
std::shared_ptr<T> LoadTheme(const std::string& path, const char* kind) {
    auto asset = engine::Resources::Get().LoadJson(path);
    if (!asset) {
        engine::Debug::LogError(std::string(kind) + ": no theme at \"" + path + "\"");
        return nullptr;
    }
    // Starting from a new T means that a field missing in the JSON gets the class's default.
    auto theme = std::make_shared<T>();
    std::string why;
    if (!T::FromJson(asset->json, *theme, &why)) {
        engine::Debug::LogError(std::string(kind) + ": the theme \"" + path + "\" can't be read (" + why +
                                ")");
        return nullptr;
    }
    // Set after parsing, as FromJson does not read a path; ASSIGNTEX later takes the id from it.
    theme->Path = path;
    return theme;
}

void ReapplyColors() {
    // Only while a game runs: an edited asset outside it has nothing to recolour.
    if (GameIgniter* igniter = GameIgniter::Instance()) igniter->Config->ChangeColor(false, -1);
}

}  // namespace

// ---- ColorTheme ----

bool ColorTheme::FromJson(const Json& j, ColorTheme& out, std::string* why) {
    if (!j.is_object()) {
        if (why) *why = "not a JSON object";
        return false;
    }
    // The copy carries the caller's values into fields that the JSON leaves out, and out is
    // replaced only once every field has been read without error.
    ColorTheme t = out;
    ThemeReader r{j, {}};
    r.Color("BackgroundTop", t.BackgroundTop);
    r.Color("BackgroundBottom", t.BackgroundBottom);
    r.Color("Pin", t.Pin);
    r.Color("Board", t.Board);
    r.Color("Outline", t.Outline);
    if (!r.error.empty()) {
        if (why) *why = r.error;
        return false;
    }
    out = std::move(t);
    return true;
}

std::shared_ptr<ColorTheme> ColorTheme::Load(const std::string& path) {
    return LoadTheme<ColorTheme>(path, "ColorTheme");
}

void ColorTheme::UPDATECOLORS() const {
    ReapplyColors();
}

// ---- UnlockableTheme ----

bool UnlockableTheme::FromJson(const Json& j, UnlockableTheme& out, std::string* why) {
    if (!j.is_object()) {
        if (why) *why = "not a JSON object";
        return false;
    }
    UnlockableTheme t = out;
    // The reads run in this order, so when several fields are wrong the error names the earliest
    // one below.
    ThemeReader r{j, {}};
    std::string tex;
    r.Int("Id", t.Id);
    r.String("Tex", tex);
    r.Vec2("Tile", t.Tile);
    r.Color("BaseColor", t.BaseColor);
    r.Color("BaseHighlightColor", t.BaseHighlightColor);
    r.Color("BaseShadowColor", t.BaseShadowColor);
    r.Color("SelectedColor", t.SelectedColor);
    r.Color("SelectedHighlightColor", t.SelectedHighlightColor);
    r.Color("SelectedShadowColor", t.SelectedShadowColor);
    r.Color("SnappedColor", t.SnappedColor);
    r.Color("SnappedHighlightColor", t.SnappedHighlightColor);
    r.Color("SnappedShadowColor", t.SnappedShadowColor);
    // The texture is looked up only after all the fields have passed, so a bad colour is reported
    // before a missing picture. An absent or empty "Tex" skips the lookup and keeps the texture
    // the theme already had.
    if (r.error.empty() && !tex.empty()) {
        // The path is checked before it reaches LoadTexture; a refused path and a texture that is
        // not found both end in the same error.
        t.Tex = engine::Resources::IsSafePath(tex) ? engine::Resources::Get().LoadTexture(tex) : nullptr;
        if (!t.Tex) r.error = "its texture \"" + tex + "\" is missing";
    }
    if (!r.error.empty()) {
        if (why) *why = r.error;
        return false;
    }
    out = std::move(t);
    return true;
}

std::shared_ptr<UnlockableTheme> UnlockableTheme::Load(const std::string& path) {
    return LoadTheme<UnlockableTheme>(path, "UnlockableTheme");
}

// The id is not checked here; one without an asset shows up as a null theme from Load.
std::string UnlockableTheme::MaterialPath(int32_t id) {
    return "UnlockableThemes/" + std::to_string(id);
}

std::string UnlockableTheme::BackgroundPath(int32_t id) {
    return "UnlockableBackgrounds/" + std::to_string(id);
}

// For the path "UnlockableThemes/12" the name is "12", the id 12 and the texture
// "PieceTextures/12". A path without a slash is used whole.
bool UnlockableTheme::ASSIGNTEX() {
    const size_t slash = Path.find_last_of('/');
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    int32_t id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    // from_chars stops at the first character that is not part of the number, so the end must be
    // compared too: "12b" parses as 12 but is refused.
    if (name.empty() || ec != std::errc() || end != name.data() + name.size()) {
        engine::Debug::LogError("UnlockableTheme: the asset name \"" + name + "\" is not an id");
        return false;
    }
    // The path is built from the parsed number, not the name, so "007" looks for
    // "PieceTextures/7".
    auto tex = engine::Resources::Get().LoadTexture("PieceTextures/" + std::to_string(id));
    if (!tex) {
        engine::Debug::LogError("UnlockableTheme: no texture \"PieceTextures/" + std::to_string(id) + "\"");
        return false;
    }
    // Both members are assigned only after the last check that can fail, so Id and Tex cannot end
    // up from different assets.
    Id = id;
    Tex = std::move(tex);
    return true;
}

void UnlockableTheme::UPDATECOLORS() const {
    ReapplyColors();
}

}  // namespace pinwood
