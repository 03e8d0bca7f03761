#pragma once
// Where generated files go and how they are written. Every writer goes through here so that file
// counting and error reporting live in one place.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/json.h"
#include "tools/levelgen/canvas.h"

namespace levelgen {

class Output {
  public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    const std::string& Root() const { return root_; }
    /// resource path without extension, e.g. "LevelData/12".
    void Json(const std::string& path, const engine::Json& j);
    void Png(const std::string& path, const Canvas& c);
    int Files() const { return files_; }
    /// First failure, if any.
    std::string Error() const;

  private:
    void Fail(const std::string& what);
    std::string root_;
    std::atomic<int> files_{0};
    mutable std::mutex mutex_;
    std::string error_;
};

using Jobs = std::vector<std::function<void()>>;

// Each content family adds its jobs. Resource paths written (under the output root):
//   LevelData/{id}.json, LevelSprites/{id}.png                      level_output.cpp, level.h
//   PieceTextures/{id}.png, PieceTextures/WoodInner.png, UnlockableThemes/{id}.json,
//   UnlockSprites/{id}.png, {id}fill.png, {id}base.png              content_jobs.cpp, icons.h
//   BackgroundTextures/{id}.png, UnlockableBackgrounds/{id}.json, WallpaperIcons/{id}.png
//   ColorThemes/{i}.json, SecondColorThemes/{i}.json                themes.h
//   UISprites/{Name}.png                                            ui_sprites.cpp
//   Prefabs/*.json, Materials/*.json, Config/GameConfig.json        templates.cpp
void AddLevelJobs(Output& out, Jobs& jobs);
void AddMaterialJobs(Output& out, Jobs& jobs);
void AddWallpaperJobs(Output& out, Jobs& jobs);
void AddThemeJobs(Output& out, Jobs& jobs);
void AddUiSpriteJobs(Output& out, Jobs& jobs);
void AddTemplateJobs(Output& out, Jobs& jobs);

}  // namespace levelgen
