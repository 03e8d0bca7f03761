// Object templates, shared materials and the authored half of the game configuration, in the
// engine's template format (resources.h). Component type names are the gameplay's and the
// engine's ("PinActor", "RigidBody", "HingeJoint", "MeshRenderer", "ParticleSystem", ...); the
// gameplay registers its own when it exists, the data is here already.
//
//   Prefabs/Pin           pin body (kinematic until it falls), cylinder renderer, burst child
//   Prefabs/MoverActor    the small driven body with its hinge (axis z)
//   Prefabs/QuadMask      the win-animation mask quad
//   Prefabs/BoardActor    the board behind the pieces (`xMultiplier`, `yOffset`)
//   Prefabs/LevelSprite   the final picture quad (1 x 1, faces the camera under a level root
//                         whose local y points at the camera: base rotation 90 degrees about x)
//   Prefabs/HandActor     the on-screen hand cursor (UI image and its HandCursorView)
//   Materials/{Name}      {"Shader", "Color", "Colors" {property: colour}, "Floats",
//                         "MainTexture" (texture path or null), "TextureScale", "RenderQueue"}
//   Config/GameConfig     ChestSkinIds, ProgressSkinIds, the two theme lists (resource paths),
//                         the shared materials and the hand template, by resource path

#include <nlohmann/json.hpp>

#include "tools/levelgen/materials.h"
#include "tools/levelgen/output.h"
#include "tools/levelgen/themes.h"

namespace levelgen {

namespace {

using engine::Json;

// An explicit array keeps the three numbers a JSON list.
Json Vec(double x, double y, double z) {
    return Json::array({x, y, z});
}

// The defaults leave an object at its parent's origin, unrotated and at scale 1. Rotations are in
// degrees, as the 90 in LevelSprite shows.
Json Transform(Json position = Vec(0, 0, 0), Json rotation = Vec(0, 0, 0), Json scale = Vec(1, 1, 1)) {
    return Json{{"position", position}, {"rotation", rotation}, {"scale", scale}};
}

// Gives every node the same set of keys. Children are nodes built by this same function, so a
// template nests to any depth, and without children the key holds an empty list.
Json Object(const std::string& name, Json transform, Json components, Json children = Json::array(),
            const std::string& layer = "Default") {
    return Json{{"name", name},        {"active", true},         {"layer", layer},
                {"tag", "Untagged"},   {"transform", transform}, {"components", components},
                {"children", children}};
}

// A component without settings should be given Json::object(), as Mover does, because a default
// Json would be written as null.
Json Component(const std::string& type, Json fields) {
    return Json{{"type", type}, {"enabled", true}, {"fields", fields}};
}

// One flag sets both casting and receiving; of the templates here only the pin turns it on.
Json Renderer(Json mesh, const std::string& material, bool shadows) {
    return Component(
        "MeshRenderer",
        Json{{"mesh", mesh}, {"material", material}, {"castShadows", shadows}, {"receiveShadows", shadows}});
}

// With no texture given, MainTexture is written as null. Floats starts empty and has no parameter,
// so callers that need a value assign it on the result, as the two stencil materials do. The tile
// factor is written twice, once for each texture axis.
Json MaterialJson(const std::string& shader, Rgb colour, Json colours = Json::object(),
                  Json texture = nullptr, double tile = 1) {
    Json m = Json::object();
    m["Shader"] = shader;
    m["Color"] = ToJson(colour);
    m["Colors"] = colours;
    m["Floats"] = Json::object();
    m["MainTexture"] = texture;
    m["TextureScale"] = {tile, tile};
    m["RenderQueue"] = -1;
    return m;
}

// Built from the inside out: the particle component goes into a child object, which then hangs
// under the pin body. PinActor's LaunchParticle field holds that child's name, "Burst", so the two
// strings have to change together.
Json Pin() {
    const Json burst = Component(
        "ParticleSystem",
        Json{{"playOnAwake", false},
             {"burstCount", 14},
             {"lifetime", 0.45},
             {"speed", Json::array({1.5, 3.0})},
             {"size", Json::array({0.05, 0.12})},
             {"gravity", 2.0},
             {"colors", Json::array({ToJson(Hex(0xFFFFFF)), ToJson(Hex(0xFFE27A)), ToJson(Hex(0xFF9F43))})},
             {"material", "Materials/Particle"}});
    // Gravity is already on while the body is kinematic, so letting the pin fall needs no second
    // setting changed.
    Json components = Json::array({
        Component("RigidBody", Json{{"mass", 0.05},
                                    {"isKinematic", true},
                                    {"useGravity", true},
                                    {"drag", 0.2},
                                    {"angularDrag", 0.5}}),
        Renderer(Json{{"primitive", "Cylinder"},
                      {"radius", 0.09},
                      {"height", 0.12},
                      {"segments", 24},
                      {"axis", "z"}},
                 "Materials/Pin", true),
        Component("PinActor", Json{{"LaunchParticle", "Burst"}}),
    });
    // The head sits in front of the piece (the camera looks along +z).
    return Object("Pin", Transform(Vec(0, 0, -0.16)), components,
                  Json::array({Object("Burst", Transform(), Json::array({burst}))}));
}

// The body ignores gravity and has a drag of 12 against the pin's 0.2, so it loses speed quickly
// once nothing drives it. The four constraint bits combine to 120. The hinge names no partner,
// since a template can't point at a body that belongs to a running level.
Json Mover() {
    Json components = Json::array({
        Component("RigidBody", Json{{"mass", 1.0},
                                    {"isKinematic", false},
                                    {"useGravity", false},
                                    {"drag", 12.0},
                                    {"angularDrag", 10.0},
                                    {"constraints", 8 | 16 | 32 | 64}}),  // moves in the board plane only
        Component("HingeJoint", Json{{"axis", Vec(0, 0, 1)},
                                     {"anchor", Vec(0, 0, 0)},
                                     {"connectedBody", nullptr},
                                     {"enableCollision", false}}),
        Component("MoverActor", Json::object()),
    });
    return Object("MoverActor", Transform(), components);
}

// The quad is 16 units on a side and is shifted by 16 on both axes, so it starts clear of the area
// it would cover at the origin. Its material sets up the stencil that lets the level's picture
// show.
Json QuadMask() {
    Json components = Json::array({Renderer(Json{{"primitive", "Quad"}, {"size", Json::array({16.0, 16.0})}},
                                            "Materials/QuadMask", false)});
    return Object("QuadMask", Transform(Vec(-16, 16, 0)), components);
}

// The mesh is a unit square, so the template carries no real board size; BoardActor gets the two
// layout numbers as fields.
Json Board() {
    Json components = Json::array({
        Renderer(Json{{"primitive", "RoundedQuad"},
                      {"size", Json::array({1.0, 1.0})},
                      {"radius", 0.08},
                      {"depth", 0.1}},
                 "Materials/Board", false),
        Component("BoardActor", Json{{"xMultiplier", 2.3}, {"yOffset", 0.0}}),
    });
    // Behind every piece (pieces sit at z <= 0).
    return Object("BoardActor", Transform(Vec(0, 0, 0.35)), components);
}

// The offset of 0.4 is along the level root's local y, which points at the camera, so it lifts the
// picture towards the viewer rather than up the screen.
Json LevelSprite() {
    Json components = Json::array({Renderer(Json{{"primitive", "Quad"}, {"size", Json::array({1.0, 1.0})}},
                                            "Materials/FinalMesh", false)});
    return Object("LevelSprite", Transform(Vec(0, 0.4, 0), Vec(90, 0, 0)), components);
}

// Anchored to the middle of its parent. On a 160-unit image the pivot of (0.3, 0.85) lies 48 units
// along x and 136 along y, and that point is what lands on the hand's position. The image is no
// raycast target, so it doesn't take touches meant for the controls under it.
Json HandActor() {
    Json components = Json::array({
        Component("RectTransform", Json{{"anchorMin", Json::array({0.5, 0.5})},
                                        {"anchorMax", Json::array({0.5, 0.5})},
                                        {"pivot", Json::array({0.3, 0.85})},
                                        {"sizeDelta", Json::array({160.0, 160.0})}}),
        Component("Image", Json{{"sprite", "UISprites/Hand"}, {"raycastTarget", false}}),
        Component("HandCursorView", Json{{"_handImage", "."},
                                         {"_handNormalSprite", "UISprites/Hand"},
                                         {"_handPressSprite", "UISprites/HandPressed"}}),
    });
    // The empty child list is spelled out only because the layer argument comes after it.
    return Object("HandActor", Transform(), components, Json::array(), "UI");
}

// Builds paths from the folder and index: a count of 2 gives "ColorThemes/0" and "ColorThemes/1".
// The files themselves are written by other jobs, so their names must follow the same numbering.
Json ThemeList(const char* folder, size_t count) {
    Json a = Json::array();
    for (size_t i = 0; i < count; ++i) a.push_back(std::string(folder) + "/" + std::to_string(i));
    return a;
}

// The skin lists and theme counts are taken from the content tables, so a new material or theme
// appears here without an edit.
Json GameConfig() {
    Json j = Json::object();
    j["ChestSkinIds"] = ChestSkinIds();
    j["ProgressSkinIds"] = ProgressSkinIds();
    j["ColorThemes"] = ThemeList("ColorThemes", ColorThemes().size());
    j["SecondColorThemes"] = ThemeList("SecondColorThemes", SecondColorThemes().size());
    // These paths repeat the names AddTemplateJobs writes, and nothing compares the two, so a
    // rename has to be made in both. The QuadMask and Particle materials are absent because the
    // prefabs name them directly.
    j["WoodMaterial"] = "Materials/Wood";
    j["WoodSnappedMaterial"] = "Materials/WoodSnapped";
    j["WoodSelectedMaterial"] = "Materials/WoodSelected";
    j["FinalMeshMaterial"] = "Materials/FinalMesh";
    j["PinMaterial"] = "Materials/Pin";
    j["BackgroundMaterial"] = "Materials/Background";
    j["BoardMaterial"] = "Materials/Board";
    j["OutlineMaterial"] = "Materials/Outline";
    j["BackgroundWoodMaterial"] = "Materials/BackgroundWood";
    j["HandActor"] = "Prefabs/HandActor";
    j["WallpaperCount"] = kWallpaperCount;
    return j;
}

}  // namespace

// Queues one job that writes the whole family in sequence. The lambda holds a reference to out, so
// out must outlive the run. A failed write is recorded in out and does not stop the writes after
// it.
void AddTemplateJobs(Output& out, Jobs& jobs) {
    jobs.push_back([&out] {
        out.Json("Prefabs/Pin", Pin());
        out.Json("Prefabs/MoverActor", Mover());
        out.Json("Prefabs/QuadMask", QuadMask());
        out.Json("Prefabs/BoardActor", Board());
        out.Json("Prefabs/LevelSprite", LevelSprite());
        out.Json("Prefabs/HandActor", HandActor());

        // Theme 0 colours the shared materials, so the list must have at least one entry.
        const ColorTheme& t = ColorThemes()[0];
        const Json wood = MaterialThemeJson(0);
        // Joins the prefix to the theme's key names: "Selected" reads SelectedHighlightColor and
        // SelectedShadowColor. The theme object is const, and reading a missing key from a const
        // JSON object is undefined rather than null, so all of these keys must exist.
        auto woodMaterial = [&](const char* prefix) {
            const std::string p(prefix);
            return MaterialJson(
                "Pinwood/Wood", Hex(0xFFFFFF),
                Json{{"_HColor", wood[p + "HighlightColor"]}, {"_SColor", wood[p + "ShadowColor"]}},
                "PieceTextures/0", kPieceTile);
        };
        Json base = woodMaterial("Base");
        // Replaces the white that the helper put in as the main colour; the same happens for the
        // other two states below.
        base["Color"] = wood["BaseColor"];
        Json selected = woodMaterial("Selected");
        selected["Color"] = wood["SelectedColor"];
        Json snapped = woodMaterial("Snapped");
        snapped["Color"] = wood["SnappedColor"];
        out.Json("Materials/Wood", base);
        out.Json("Materials/WoodSelected", selected);
        out.Json("Materials/WoodSnapped", snapped);
        // The level's picture shows only where the QuadMask has been (stencil 1).
        Json finalMesh = MaterialJson("Pinwood/EmissivePicture", Hex(0xFFFFFF),
                                      Json{{"_Emission", ToJson(Hex(0xFFFFFF))},
                                           {"_HColor", ToJson(Hex(0x828282))},
                                           {"_SColor", ToJson(Hex(0x000000))}},
                                      "PieceTextures/0", kPieceTile);
        // Replaces the whole Floats object, which is empty up to here.
        finalMesh["Floats"] = Json{{"_StencilRef", 1}};
        out.Json("Materials/FinalMesh", finalMesh);
        // The shadow colour is derived from the pin's own, so it follows the theme; the pin is
        // darkened by 0.5 and the board further down by only 0.2.
        out.Json("Materials/Pin", MaterialJson("Pinwood/Wood", t.pin,
                                               Json{{"_HColor", ToJson(Hex(0xFFFFFF))},
                                                    {"_SColor", ToJson(Shade(t.pin, -0.5))}}));
        // The visible colours are the two gradient properties, and the main colour stays white.
        out.Json("Materials/Background", MaterialJson("Engine/Gradient", Hex(0xFFFFFF),
                                                      Json{{"_TopColor", ToJson(t.backgroundTop)},
                                                           {"_BottomColor", ToJson(t.backgroundBottom)}}));
        out.Json("Materials/Board", MaterialJson("Pinwood/Wood", t.board,
                                                 Json{{"_HColor", ToJson(Hex(0xFFFFFF))},
                                                      {"_SColor", ToJson(Shade(t.board, -0.2))}}));
        out.Json("Materials/Outline", MaterialJson("Engine/Unlit", t.outline));
        // The empty colour map is passed only to reach the texture and tile arguments behind it.
        out.Json("Materials/BackgroundWood", MaterialJson("Engine/Unlit", Hex(0xFFFFFF), Json::object(),
                                                          "BackgroundTextures/0", kWallpaperTile));
        Json quadMask = MaterialJson("Engine/Mask", t.backgroundBottom);
        // Must equal the reference value in FinalMesh; if only one of them changes, the picture no
        // longer matches the area the mask has marked.
        quadMask["Floats"] = Json{{"_StencilRef", 1}};
        out.Json("Materials/QuadMask", quadMask);
        out.Json("Materials/Particle", MaterialJson("Engine/Unlit", Hex(0xFFFFFF)));
        // The configuration is built from the tables and fixed paths, not from the files above, so
        // its place at the end is not a dependency.
        out.Json("Config/GameConfig", GameConfig());
    });
}

}  // namespace levelgen
