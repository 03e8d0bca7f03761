#pragma once
// The desktop's ad mediation: a simulator in the manner of mediation test modes. Loads fill or
// fail by chance after a latency, loaded ads expire, shown ads report impressions from a list of
// networks (one of them "undisclosed", with encrypted CPMs). Everything is drawn from one seeded
// generator in call order, so a run with the same seed and the same calls is the same run.
//
// Time is the engine's real (unscaled) time: a resident object of the current runtime ticks the
// simulator every frame, so tests step a ManualClock and headless runs stay deterministic.
// Notifications are raised from that tick (on the main thread), never inside the call that asked.
//
// In a window, an interstitial or rewarded video is a full-screen canvas over the game: a test
// picture, the network's name, a countdown and a close button. Closing a rewarded video before the
// countdown ends grants nothing; watched to the end it grants the reward, then closes (an
// interstitial too closes by itself when its countdown ends). Without a
// display an ad plays by itself for its duration, and the viewer setting decides whether it is
// watched to the end. A banner is a strip at the bottom centre, 320 density-independent
// pixels wide (at most the screen), over the SDK's background strip.
//
// Settings come from the resource AdMediationSimulator.json (see AdSimulatorSettings); a missing
// or malformed file, or a bad field, leaves the built-in defaults with a logged error.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ad_mediation.h"

namespace platform {

/// How one kind of ad unit behaves.
struct AdSimulatorUnitSettings {
    double fillRate = 1;  ///< chance that a load fills, 0..1
    double minLatencySeconds = 0.5, maxLatencySeconds = 1.5;
    double durationSeconds = 5;  ///< how long the ad plays (full-screen ads)
    double minRevenueUsd = 0.001, maxRevenueUsd = 0.01;
};

/// A network impressions may come from.
struct AdSimulatorNetwork {
    std::string name;
    double weight = 1;  ///< relative chance of serving an impression
    std::string placementId;
};

/// Where full-screen ads are drawn.
enum class AdPresentation : int32_t {
    Auto = 0,      ///< in the window when the runtime has one, otherwise headless
    Window = 1,    ///< a canvas over the game with a close button
    Headless = 2,  ///< no drawing; the simulated viewer decides
};

struct AdSimulatorSettings {
    uint64_t seed = 20240601;
    bool failAllLoads = false;  ///< every load fails ("see the game without ads")
    double initializedDelaySeconds = 1;
    double expirySeconds = 3600;  ///< a loaded, unshown ad expires after this long
    AdSimulatorUnitSettings interstitial{0.9, 0.5, 2.0, 5, 0.002, 0.02};
    AdSimulatorUnitSettings rewarded{0.85, 1.0, 3.0, 15, 0.01, 0.05};
    AdSimulatorUnitSettings banner{0.95, 0.2, 1.0, 0, 0.0001, 0.001};
    /// Banner height in screen pixels; 0: 50 density-independent pixels at the screen's dpi.
    float bannerHeightPixels = 0;
    std::vector<AdSimulatorNetwork> networks{{"AppLovin", 3, "applovin-test-1"},
                                             {"Facebook", 2, "fb-test-placement"},
                                             {"ironSource", 2, "is-test-3"},
                                             {"undisclosed", 1, "undisclosed-1"}};
    /// Undisclosed networks' CPM range (USD per thousand) for the clearing price and last CPM.
    double minUndisclosedCpm = 1, maxUndisclosedCpm = 20;
    /// Headless viewers: watch every ad to the end, or close early with this chance.
    bool viewerWatchesToEnd = true;
    double viewerCloseEarlyChance = 0.25;
    AdPresentation presentation = AdPresentation::Auto;

    /// Settings from the JSON text of AdMediationSimulator.json: fields absent keep their
    /// defaults; a malformed text or a bad field logs an error and keeps the default.
    static AdSimulatorSettings Parse(const std::string& text);
    /// The resource at that path (without extension) of the current runtime's resources; the
    /// defaults, with a logged error, when it is missing or malformed.
    static AdSimulatorSettings Load(const std::string& resourcePath = "AdMediationSimulator");
};

class DesktopAdMediation final : public AdMediation {
  public:
    explicit DesktopAdMediation(AdSimulatorSettings settings = AdSimulatorSettings::Load());
    ~DesktopAdMediation() override;

    void PreInitialize(const AdMediationConfig& config) override;
    void Initialize(const AdMediationConfig& config) override;
    bool IsInitialized() const override { return initialized_; }
    void GrantConsent() override { consent_ = true; }
    void RevokeConsent() override { consent_ = false; }

    void LoadInterstitialAdapters(const std::string& adUnitId) override;
    void RequestInterstitial(const std::string& adUnitId, const std::string& keywords) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId) override;

    void LoadRewardedAdapters(const std::string& adUnitId) override;
    void RequestRewardedVideo(const std::string& adUnitId, const std::string& keywords, double latitude,
                              double longitude) override;
    bool HasRewardedVideo(const std::string& adUnitId) const override;
    void ShowRewardedVideo(const std::string& adUnitId) override;

    void LoadBannerAdapters(const std::string& adUnitId) override;
    void RequestBanner(const std::string& adUnitId, BannerPosition position, int maxWidth,
                       int maxHeight) override;
    void HideBanner(const std::string& adUnitId) override;
    void DestroyBanner(const std::string& adUnitId) override;

    // ---- what a test or the debug panel reads or does ----
    const AdSimulatorSettings& Settings() const { return settings_; }
    /// The stepback component's configuration (JSON text): from now on every load's outcome and
    /// every expiry is also told as the stepback notifications. An unreadable configuration, or
    /// one with "enable_stepback" false, turns them off (and says so in the debug log).
    void ApplyStepback(const std::string& configJson);
    bool StepbackOn() const { return stepback_.on; }
    void SetFailAllLoads(bool fail) { settings_.failAllLoads = fail; }
    const std::optional<AdMediationConfig>& PreInitializeConfig() const { return preConfig_; }
    const std::optional<AdMediationConfig>& InitializeConfig() const { return config_; }
    /// The last consent decision; none before the first.
    std::optional<bool> Consent() const { return consent_; }
    /// The ad unit whose full-screen ad is showing; empty when none.
    const std::string& ShowingUnit() const { return showingUnit_; }
    /// Seconds left on the showing ad's countdown (0 when none).
    double CountdownSeconds() const;
    /// Close the showing full-screen ad as its close button would.
    void CloseShowingAd();
    /// Click the showing full-screen ad or a unit's banner.
    void ClickShowingAd();
    void ClickBanner(const std::string& adUnitId);
    /// Whether a unit's banner strip is on screen, and its height in pixels.
    bool IsBannerVisible(const std::string& adUnitId) const;
    float BannerHeightPixels() const;

    /// Run what is due at real time `now` (the resident object calls it every frame).
    void Tick(double now);

  private:
    enum class Kind { Interstitial, Rewarded, Banner };
    struct Unit {
        Kind kind = Kind::Interstitial;
        bool adapters = false;
        bool loading = false;
        bool ready = false;
        bool bannerWanted = false;   // requested and not hidden/destroyed
        bool bannerVisible = false;  // loaded and on screen
        uint64_t generation = 0;     // bumped by each load; stale timers check it
        std::string network, placementId;
        double requestedAt = 0;  // when the load in flight (or the last one) was asked for
        int fillIndex = -1;      // the stepback waterfall position of the last fill
        std::string line;        // and its line item
    };
    struct Timer {
        double at;
        uint64_t order;
        std::function<void()> fire;
    };
    struct Overlay;

    Unit& UnitFor(Kind kind, const std::string& adUnitId);
    const Unit* FindUnit(Kind kind, const std::string& adUnitId) const;
    const AdSimulatorUnitSettings& SettingsFor(Kind kind) const;
    void StartLoad(Kind kind, const std::string& adUnitId);
    void FinishLoad(Kind kind, const std::string& adUnitId, uint64_t generation, bool fills);
    void Show(Kind kind, const std::string& adUnitId);
    void FinishShow(bool watchedToEnd);
    void ReportImpression(Kind kind, const std::string& adUnitId, const Unit& unit);
    const AdSimulatorNetwork& PickNetwork();
    void After(double seconds, std::function<void()> fire);
    double Now() const;
    double Uniform();
    double Uniform(double lo, double hi);
    bool Windowed() const;
    void EnsureDriver();
    void BuildOverlay(const std::string& networkName);
    void DestroyOverlay();
    void UpdateOverlay();
    void ShowBannerStrip(const std::string& adUnitId);
    void HideBannerStrip();
    void DebugLog(const std::string& line) const;
    /// The stepback notifications of a finished load (fills: the network's index in the list).
    void TellStepbackLoad(Kind kind, Unit& unit, bool fills, int networkIndex);
    void TellStepbackExpiry(Kind kind, const Unit& unit);

    struct Stepback {
        bool on = false;
        bool lat = false;
        int stepback[3] = {0, 0, 0};  // per Kind
        double averageCpm[3] = {0, 0, 0};
    };
    Stepback stepback_;

    AdSimulatorSettings settings_;
    std::mt19937_64 rng_;
    std::optional<AdMediationConfig> preConfig_, config_;
    std::optional<bool> consent_;
    bool initialized_ = false;
    bool initializing_ = false;
    std::map<std::pair<int, std::string>, Unit> units_;
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;
    double lastTick_ = 0;  // real time of the last tick, to carry timers over to a new runtime

    // The full-screen ad on screen.
    std::string showingUnit_;
    Kind showingKind_ = Kind::Interstitial;
    double showEndsAt_ = 0;
    bool showWindowed_ = false;
    uint64_t showSerial_ = 0;

    std::string bannerUnit_;
    std::unique_ptr<Overlay> overlay_;
    struct Driver;
    std::unique_ptr<Driver> driver_;
};

}  // namespace platform
