#pragma once
// engine/debug: the debug options panel of development builds. An options container holds
// float and int properties and actions, each in a category; the panel (Dear ImGui, drawn into
// the screen overlay above every canvas) shows them grouped by category. Editing a property in
// the panel writes it through its setter and announces it with PropertyChanged; code that
// changes a value behind the panel's back calls NotifyPropertyChanged so the panel shows it.
// It calls the engine core, the renderer's overlay and the UI event system (touches on the
// panel do not reach the game).
//
//   auto options = std::make_shared<OptionsContainer>("Game");
//   options->AddFloat("Camera", "CameraFOV", [&] { return fov; }, [&](float v) { fov = v; });
//   options->AddAction("Ads", "TryShowInter", [] { ShowInter(); });
//   InstallDebugPanel(openFromCommandLine);   // F1 toggles it from then on
//   DebugPanel::Get().AddOptions(options);

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/input.h"
#include "engine/render/geometry.h"
#include "engine/runtime.h"

namespace engine {

class OptionsContainer {
  public:
    enum class Kind { Float, Int, Action };
    struct Option {
        std::string category;
        std::string name;
        Kind kind;
        std::function<float()> getFloat;
        std::function<void(float)> setFloat;
        std::function<int()> getInt;
        std::function<void(int)> setInt;
        std::function<void()> action;
    };

    explicit OptionsContainer(std::string title = "Options") : title_(std::move(title)) {}
    virtual ~OptionsContainer() = default;

    void AddFloat(std::string category, std::string name, std::function<float()> get,
                  std::function<void(float)> set);
    void AddInt(std::string category, std::string name, std::function<int()> get,
                std::function<void(int)> set);
    void AddAction(std::string category, std::string name, std::function<void()> run);

    const std::string& Title() const { return title_; }
    const std::vector<Option>& Options() const { return options_; }
    /// Categories in the order their first option was added.
    std::vector<std::string> Categories() const;
    const Option* Find(const std::string& name) const;

    float GetFloat(const std::string& name) const;
    int GetInt(const std::string& name) const;
    /// Write through the setter, then announce the change; false when there is no such property.
    bool SetFloat(const std::string& name, float value);
    bool SetInt(const std::string& name, int value);
    /// Run an action; false when there is none of that name.
    bool Invoke(const std::string& name);

    /// Raised with the property's name after it changed.
    Event<const std::string&> PropertyChanged;
    void NotifyPropertyChanged(const std::string& name) { PropertyChanged.Invoke(name); }

  private:
    std::string title_;
    std::vector<Option> options_;
};

class DebugPanel final : public RuntimeService {
  public:
    DebugPanel();
    ~DebugPanel() override;
    /// The current runtime's panel (created on first use, closed).
    static DebugPanel& Get();

    void AddOptions(std::shared_ptr<OptionsContainer> options);
    void RemoveOptions(const std::shared_ptr<OptionsContainer>& options);

    void Open();
    void Close();
    void Toggle() { IsOpen() ? Close() : Open(); }
    bool IsOpen() const { return open_; }
    /// The key that opens and closes it (F1).
    void SetToggleKey(Key key) { toggleKey_ = key; }

    /// Screen box (origin bottom-left) of an option's control as last drawn; false when not shown.
    bool ItemRect(const std::string& name, Rect& out) const;
    /// The panel window's screen box as last drawn.
    Rect WindowRect() const { return window_; }

    void OnFrame(FramePhase phase) override;

    struct Impl;

  private:
    void Refresh(OptionsContainer& c, const std::string& name);
    void RefreshAll();
    void Frame();

    std::unique_ptr<Impl> impl_;
    struct Entry {
        std::shared_ptr<OptionsContainer> options;
        Event<const std::string&>::Token token;
    };
    std::vector<Entry> containers_;
    bool open_ = false;
    Key toggleKey_ = Key::F1;
    Rect window_;
    uint64_t overlayToken_ = 0;
};

/// Make the panel available in this run: F1 toggles it, and openNow opens it at once (what
/// --debug-panel asks for).
void InstallDebugPanel(bool openNow);

}  // namespace engine
