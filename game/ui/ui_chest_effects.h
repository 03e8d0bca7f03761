#pragma once
// The chest screen's small animations, as tweens: UIChestAnimator plays a chest's two states
// ("ChestEntry": it pops in, closed; "Open": a squash, then the lid up) and UIBurst throws a
// burst of pictures out from its rectangle's centre, fading (the sun behind the chests, the
// sparkles on the right chest). Both sit on UI objects of a layout:
//
//   {"type": "UIChestAnimator", "fields": {"ClosedSprite": "UISprites/ChestClosed",
//       "OpenSprite": "UISprites/ChestOpen", "EntryDelay": 0.1}}
//   {"type": "UIBurst", "fields": {"Sprite": "UISprites/Sparkle", "Count": 14, "Lifetime": 0.9,
//       "DistanceMin": 120, "DistanceMax": 260, "Size": [64, 64]}}

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"

namespace pinwood {

/// A chest's animation states on its own object (which carries the chest's Image).
class UIChestAnimator : public engine::Behaviour, public engine::IHandlerTarget {
  public:
    static constexpr const char* kEntry = "ChestEntry";
    static constexpr const char* kOpen = "Open";
    /// Seconds of the entry pop and of the opening.
    static constexpr float kEntrySeconds = 0.45f;
    static constexpr float kOpenSeconds = 0.3f;

    std::shared_ptr<engine::Sprite> ClosedSprite;
    std::shared_ptr<engine::Sprite> OpenSprite;
    /// Seconds the entry waits first, so that the three chests arrive one after another.
    float EntryDelay = 0;

    /// Plays a state from its start; an unknown name is logged and ignored.
    void Play(const std::string& state);
    /// The state last played ("" before any).
    const std::string& State() const { return _state; }
    bool IsPlaying() const { return _anim.IsActive(); }

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call Play(string).
    bool OnHandlerCall(engine::HandlerCall& call) override;
    void OnDestroy() override { _anim.Kill(); }

  private:
    engine::Sequence _anim;
    std::string _state;
};

/// A burst of pictures from the centre of its own rectangle. The pictures are children of its
/// object, made on first need and reused.
class UIBurst : public engine::Behaviour, public engine::IHandlerTarget {
  public:
    std::shared_ptr<engine::Sprite> Sprite;
    /// Pictures Play() emits.
    int Count = 12;
    /// Seconds each picture lives; it fades over the last half.
    float Lifetime = 1.0f;
    /// How far each flies (canvas units), picked between the two.
    float DistanceMin = 100, DistanceMax = 250;
    /// A picture's size at scale 1; it scales from StartScale to EndScale.
    engine::Vec2 Size{64, 64};
    float StartScale = 0.4f, EndScale = 1.0f;
    /// Turning, degrees over the picture's life.
    float Spin = 180;
    engine::Color Color = engine::Color::White();

    /// Emit Count pictures.
    void Play() { Emit(Count); }
    /// Emit n pictures now.
    void Emit(int n);
    /// Stop every picture and hide it.
    void Clear();
    /// Pictures in flight.
    int AliveCount() const;
    /// Seed of the burst's own random sequence (repeatable pictures).
    void SetSeed(uint32_t seed) { _rng.seed(seed); }

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call Play, Emit(int) and Clear.
    bool OnHandlerCall(engine::HandlerCall& call) override;
    void OnDestroy() override;

  private:
    struct Piece {
        engine::Ref<engine::Image> image;
        engine::Sequence anim;
    };
    Piece& FreePiece();
    float Range(float a, float b) { return std::uniform_real_distribution<float>(a, b)(_rng); }

    std::vector<Piece> _pieces;
    std::mt19937 _rng{0x5EED};
};

}  // namespace pinwood
