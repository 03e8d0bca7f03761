// Layout files: a screen described in a resource file is instantiated like any template; its
// behaviour's fields point at named elements and its controls call handlers by name.
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// A screen behaviour as game code writes one.
struct ProbeScreen : Behaviour, IHandlerTarget {
    // Load fills Title and Icon from the element paths in the layout's "fields", such as
    // "Panel/Title". The test checks that they are set before it reads through them.
    Ref<Text> Title;
    Ref<Image> Icon;
    int opened = 0;
    std::vector<int> stars;
    std::vector<std::string> links;
    // The names given to ReadRef must equal the keys in the layout's "fields" object. The context
    // is what lets a path be resolved to an element of the layout being built.
    void Load(const Json& fields, TemplateContext& context) override {
        FieldReader f(fields, context, this);
        f.ReadRef("Title", Title);
        f.ReadRef("Icon", Icon);
    }
    // The chain stops at the first Match that accepts the call, and the result tells the caller
    // whether the name was handled here. Each lambda's parameter fixes the argument its handler
    // takes: none, an int or a string. The miswired-layout test expects these three names in this
    // order in the warning, so a renamed or added handler changes that text too.
    bool OnHandlerCall(HandlerCall& call) override {
        return call.Match("OnOpen", [this] { ++opened; }) ||
               call.Match("OnStarPressed", [this](int i) { stars.push_back(i); }) ||
               call.Match("OnLink", [this](const std::string& id) { links.push_back(id); });
    }
};

// The taps depend on this geometry. Star and Close sit at the same height, 300 units apart and 160
// wide, which leaves 140 units between them, and Open spans -480 to -320, above their top edge at
// -570. A tap on the centre of one button therefore cannot land on another.
const char* kLayout = R"({
  "name": "Screen",
  "components": [{"type": "Canvas", "fields": {"sortingOrder": 3}}, {"type": "GraphicRaycaster"},
                 {"type": "ProbeScreen", "fields": {"Title": "Panel/Title", "Icon": "Panel/Icon"}}],
  "children": [{
    "name": "Panel",
    "components": [{"type": "RectTransform", "fields": {"anchor": [0.5, 0.5], "sizeDelta": [1000, 1600]}},
                   {"type": "Image", "fields": {"color": "#FFF3E0"}}],
    "children": [
      {"name": "Title", "components": [
         {"type": "RectTransform", "fields": {"anchor": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [900, 200]}},
         {"type": "Text", "fields": {"text": "Read the <link=\"privacy\">privacy policy</link> first", "fontSize": 48}},
         {"type": "TextLinks", "fields": {"onLinkClicked": [{"target": "", "handler": "OnLink"}]}}]},
      {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"fillAmount": 0.25,
         "type": "Filled", "fillMethod": "Radial360"}}]},
      {"name": "Open", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [0, -400], "sizeDelta": [400, 160]}},
         {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"target": "", "handler": "OnOpen"}]}}]},
      {"name": "Star", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [0, -650], "sizeDelta": [160, 160]}},
         {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"target": "", "handler": "OnStarPressed", "arg": 3}]}}]},
      {"name": "Close", "components": [
         {"type": "RectTransform", "fields": {"anchoredPosition": [300, -650], "sizeDelta": [160, 160]}},
         {"type": "Image"}, {"type": "Button", "fields": {"onClick": [{"target": "", "handler": "SetActive", "arg": false}]}}]}
    ]}]
})";

class LayoutTest : public UiTest {
  protected:
    // The base SetUp runs first because it creates the runtime and registers the built-in
    // components. ProbeScreen must be registered under the exact "type" string used in the JSON
    // before a layout is loaded. The root is dir_ itself, so "UI/Probe" names dir_/UI/Probe.json.
    void SetUp() override {
        UiTest::SetUp();
        ComponentRegistry::Register<ProbeScreen>("ProbeScreen");
        dir_ = pinwood_test::FreshDir("ui_layout", pinwood_test::CurrentTestName());
        std::filesystem::create_directories(dir_ / "UI");
        Resources::Get().AddRoot(dir_.string());
    }
    // The runtime goes first, and only then is the directory it loaded from deleted.
    void TearDown() override {
        UiTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before LoadLayout reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / "UI" / (name + ".json")) << text;
    }
    // The path is relative to root. Nothing on the way is checked for null, so it must name an
    // existing element with a RectTransform. The result is in screen pixels, as Tap expects.
    Vec2 CentreOf(GameObject* root, const std::string& path) {
        return root->transform()
            ->Find(path)
            ->gameObject()
            ->GetComponent<RectTransform>()
            ->ScreenRect()
            .Center();
    }
    // Named after the running test, so that two tests never share layout files.
    std::filesystem::path dir_;
};

TEST_F(LayoutTest, ALayoutFileBuildsTheScreenWiresItsFieldsAndCallsHandlersByName) {
    Write("Probe", kLayout);
    GameObject* root = UI::LoadLayout("UI/Probe");
    ASSERT_NE(root, nullptr);
    auto* screen = root->GetComponent<ProbeScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->Title);
    EXPECT_EQ(screen->Title->PlainText(), "Read the privacy policy first");
    ASSERT_TRUE(screen->Icon);
    EXPECT_EQ(screen->Icon->Type(), ImageType::Filled);
    EXPECT_FLOAT_EQ(screen->Icon->FillAmount(), 0.25f);
    EXPECT_EQ(root->GetComponent<Canvas>()->SortingOrder(), 3);

    Tap(CentreOf(root, "Panel/Open"));
    // The "arg" of 3 in the layout reaches the handler's int parameter, which is why stars ends up
    // holding exactly one 3.
    Tap(CentreOf(root, "Panel/Star"));
    EXPECT_EQ(screen->opened, 1);
    EXPECT_EQ(screen->stars, std::vector<int>{3});

    // A link reports its id; the rest of the text is no link.
    const std::vector<Rect> link = screen->Title->LinkRects("privacy");
    // Stops here when the link has no rectangles, since front() on an empty vector is undefined.
    ASSERT_FALSE(link.empty());
    Tap(link.front().Center());
    const Rect title = screen->Title->rectTransform()->ScreenRect();
    // Same height as the link but 20 pixels in from the title's left edge, so this tap lands on
    // plain text. A second entry in links would mean the whole title reacts.
    Tap({title.x + 20, link.front().Center().y});
    EXPECT_EQ(screen->links, std::vector<std::string>{"privacy"});

    // Built-in object handlers: the close button hides the whole screen.
    Tap(CentreOf(root, "Panel/Close"));
    EXPECT_FALSE(root->ActiveSelf());
}

// Each of the three mistakes is reported and skipped on its own: the screen is still built, and
// the faulty field or handler is left out.
TEST_F(LayoutTest, AMiswiredLayoutNamesTheFileTheFieldAndWhatIsOffered) {
    Write("Broken", R"({"name": "Screen", "components": [{"type": "Canvas", "fields": {"sortingOrder": 3e93}},
        {"type": "ProbeScreen", "fields": {"Title": "Nowhere"}}],
      "children": [{"name": "Go", "components": [{"type": "Image"},
        {"type": "Button", "fields": {"onClick": [{"target": "", "handler": "OnOpn"}]}}]}]})");
    // The capture has to exist before LoadLayout, because the warnings are logged during the load.
    LogCapture log;
    GameObject* root = UI::LoadLayout("UI/Broken");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "'Nowhere', which is not in the layout"));
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "Broken.json"));
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "calls 'OnOpn'"));
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "OnOpen, OnStarPressed, OnLink"));
    // A number beyond an int is no whole number: warned about, the default kept.
    EXPECT_TRUE(log.Contains(LogChannel::Warning, "field 'sortingOrder' must be a whole number"));
    EXPECT_EQ(root->GetComponent<Canvas>()->SortingOrder(), 0);
    // A handler that cannot be found is not kept as a persistent listener, so the button has
    // nothing left to call.
    EXPECT_TRUE(
        root->transform()->Find("Go")->gameObject()->GetComponent<Button>()->onClick.Persistent().empty());
}

}  // namespace
}  // namespace ui_test
