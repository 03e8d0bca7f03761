#pragma once
// A bot that plays the current level the way a person would, through the real input path: it
// presses on a free piece (one whose parent piece, if any, has snapped) at a point that the touch
// ray really finds on that piece, moves the finger round the pin toward the solved angle a little
// ahead of the piece, and lifts once the piece has snapped. A piece that won't come is let go
// after a while and another gets its turn. A level-end screen that waits for a button gets a tap
// every 1.5 s: its offer first, then the last button it shows (the decline, once it appears).
// Every kShopEvery levels won, at the start of the next, it opens the shop, turns to the
// wallpapers and taps the random unlock (which buys one when the coins suffice), then closes it.
// The first-start consent screen, when it is up, gets what a player who agrees to everything taps:
// the privacy, ads and age toggles, then the start button. The cross-promotion panel, when it is
// up, gets a tap on the promoted game and then on its close button.
// Used by `pinwood --autoplay`, the benchmarks and tests.

#include "engine/input.h"
#include "engine/object.h"

namespace engine {
class Camera;
}

namespace pinwood {

class LevelData;
class PieceActor;

class AutoplayBot final : public engine::InputSource {
  public:
    /// Frames a piece is held before the bot gives up on it for now.
    static constexpr int kHoldFrames = 600;
    /// How far ahead of the piece (degrees) the finger leads it round the pin.
    static constexpr float kLeadDegrees = 25.0f;

    void Pump(engine::InputState& input, int64_t frame) override;

    /// Lift the finger if one is down (before the bot is removed from the runtime).
    void Release(engine::InputState& input);

    /// Levels won between two shop visits.
    static constexpr int kShopEvery = 4;

    /// Touches since the bot was made (or since ResetCounts).
    int Touches() const { return _touches; }
    void ResetCounts() { _touches = 0; }

  private:
    /// Taps what an open screen asks for (the chest screen's next chest or its decline text):
    /// down on one frame, up on the next. True while a screen is open, so no piece is touched.
    bool PlayScreens(engine::InputState& input);
    /// A point on `piece` (in its own space, in the board's plane) that a touch ray through its
    /// screen position picks the piece at, as far from the pin as possible. False when the piece is
    /// covered everywhere.
    static bool GrabPoint(PieceActor* piece, engine::Camera* cam, engine::Vec3& local);
    static engine::Vec2 Screen(engine::Camera* cam, engine::Vec3 world);
    /// Taps the shown level-end screen's buttons; false when no such screen is shown.
    bool PlayLevelEnd(engine::InputState& input);
    /// The shop visit, one tap at a time; false when no visit is under way.
    bool VisitShop(engine::InputState& input);
    /// The first-start consent screen, one tap at a time; false when it is not shown.
    bool AcceptConsent(engine::InputState& input);
    /// The rate-us prompt: "Yes" on the SDK's panel, then four stars and "Submit" in the store's
    /// review window, one tap at a time; false when neither is shown.
    bool AnswerRateUs(engine::InputState& input);
    /// The cross-promotion panel: after two seconds of its video, the promoted game's button; a
    /// second later, the close button. False when the panel is not shown.
    bool AnswerCrossPromotion(engine::InputState& input);
    /// Down on the button at `path` ("Root/Child/Button") when it is shown; false when it is not.
    bool TapButton(engine::InputState& input, const char* path);

    engine::Ref<PieceActor> _held;
    engine::Ref<PieceActor> _last;
    engine::Ref<LevelData> _level;
    engine::Vec3 _grabLocal;
    engine::Vec2 _finger;
    int _heldFrames = 0;
    int _touches = 0;
    int _chestFrames = 0;  ///< frames the chest screen's current state has been looked at
    bool _chestTapDown = false;
    int _shopStep = -1;       ///< the next tap of the shop visit; -1: none under way
    int _shopFrames = 0;      ///< frames since the last tap of the visit
    int _shopVisitedAt = -1;  ///< the levels won at the last visit
    bool _shopTapDown = false;
    int _consentStep = 0;    ///< the next tap on the consent screen
    int _consentFrames = 0;  ///< frames since its last tap
    bool _consentTapDown = false;
    int _rateUsFrames = 0;  ///< frames since the last tap on the rate-us prompt
    bool _rateUsTapDown = false;
    bool _rateUsAnswered = false;  ///< "Yes" tapped on the panel shown now
    bool _rateUsStarred = false;   ///< the stars tapped in the review window shown now
    int _promoFrames = 0;          ///< frames since the cross-promotion panel came up or was last tapped
    bool _promoTapDown = false;
    bool _promoClicked = false;  ///< the promoted game's button tapped on the panel shown now
    int _screenFrames = 0;       ///< frames the level-end screen has been open
    int _screenTaps = 0;
    bool _screenFinger = false;
};

}  // namespace pinwood
