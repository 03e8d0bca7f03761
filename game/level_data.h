#pragma once
// A level as it sits in the scene: the level template's root component, with its pieces, their
// colours and the final picture, and the authoring operations the level bake runs on it.

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {
class MeshRenderer;
}

namespace pinwood {

class PieceActor;
class OutlineActor;

class LevelData : public engine::Behaviour {
  public:
    std::vector<engine::Ref<PieceActor>> PieceTransforms;
    std::vector<engine::Color> PieceColors;
    float FinalSpriteSize = 1;
    engine::Vec2 FinalSpriteOffset;
    float FinalSpriteRotation = 0;
    std::string LevelName;
    engine::Ref<engine::MeshRenderer> FinalMesh;

    void Start() override;

    OutlineActor* Outline() const;
    /// The resource path of a level's final picture ("LevelSprites/{LevelName}").
    static std::string PicturePath(const std::string& levelName) { return "LevelSprites/" + levelName; }

    // ---- authoring ----
    void SetLevelComponents();
    void SaveCorrectTransform();
    void SaveStartTransform();
    void MoveToCorrectPlaces();
    /// Put every piece at its StartTransform (the bake scatters the pieces with this).
    void MoveToStartPlaces();
    void UpdateFinalSprite();
    /// Size PieceColors to one entry per piece plus the fixed parts' entry 0 (new entries white).
    /// While the game runs: the colours are copied to GameConfig::COPIEDCOLORS and, with
    /// marketing colours on, shown (untextured) on the pieces and fixed parts.
    void SetColors();
    /// Paste the colours last copied from a running level (GameConfig::COPIEDCOLORS) and show them.
    void GetCopiedColors();
    /// Re-fit the board to this level (LevelManager::SetScales).
    void SetBoardScale();
    /// The end of the win animation: the mask over the board and the picture's emission black.
    void BringMaskForSprite();
    /// Templates are written by the level bake; nothing to do here.
    void SaveLevel();

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    void CollectPieces();
    void ApplyColors();
    engine::Quat _finalSpriteBaseRotation;
};

}  // namespace pinwood
