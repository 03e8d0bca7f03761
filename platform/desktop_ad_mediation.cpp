/*
 * Simulates ad mediation on the desktop with seeded random fills, latencies, viewers and revenue.
 * Requests and shows put timers in one list, and Tick, driven once per frame by a resident
 * behaviour, fires them in order of time and raises the notifications. Each ad unit keeps its own
 * load state, and a generation number makes timers of an outdated load do nothing; a serial number
 * does the same for shows. Only one full-screen ad shows at a time, drawn on a canvas when there
 * is a window and timed by a simulated viewer otherwise. The random draws share one generator, so
 * adding, removing or reordering a draw changes the outcomes that follow for a given seed.
 */
#include "platform/desktop_ad_mediation.h"

// [SECTION] settings
// [SECTION] service slot and the resident driver
// [SECTION] start-up
// [SECTION] loading
// [SECTION] showing and impressions
// [SECTION] window drawing

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

constexpr const char* kTag = "AdMediationSimulator: ";
// Above the banner's order, so a full-screen ad covers a visible banner strip.
constexpr int kOverlaySortingOrder = 32000;
constexpr int kBannerSortingOrder = 31000;

using OrderedJson = nlohmann::ordered_json;

// Reports one bad field without stopping the parse: the readers below leave their output untouched
// on an error, so the rest of the file still counts.
void SettingError(const std::string& what) {
    engine::Debug::LogError(std::string(kTag) + "AdMediationSimulator.json: " + what +
                            "; keeping the default");
}

// A number field within [lo, hi]; absent keeps the default, anything else is logged.
void ReadNumber(const nlohmann::json& j, const char* key, double& out, double lo, double hi) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    // Both bounds are allowed values: a fillRate of exactly 0 or 1 passes, 1.01 is refused.
    if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi) {
        char range[64];
        std::snprintf(range, sizeof range, " must be a number from %g to %g", lo, hi);
        SettingError(std::string("\"") + key + "\"" + range);
        return;
    }
    out = it->get<double>();
}

void ReadBool(const nlohmann::json& j, const char* key, bool& out) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_boolean()) return SettingError(std::string("\"") + key + "\" must be true or false");
    out = it->get<bool>();
}

// [min, max] with 0 <= min <= max <= hi.
void ReadRange(const nlohmann::json& j, const char* key, double& lo, double& hi, double limit) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    // The order of the tests matters: the elements are read as numbers only after the array's size
    // and their types are known. Both ends are then taken together or not at all, so lo never ends
    // up above hi through a half-read pair.
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
        (*it)[0].get<double>() < 0 || (*it)[0].get<double>() > (*it)[1].get<double>() ||
        (*it)[1].get<double>() > limit)
        return SettingError(std::string("\"") + key + "\" must be [min, max] with 0 <= min <= max");
    lo = (*it)[0].get<double>();
    hi = (*it)[1].get<double>();
}

void ReadUnit(const nlohmann::json& j, const char* key, AdSimulatorUnitSettings& unit) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_object()) return SettingError(std::string("\"") + key + "\" must be an object");
    // Each field falls back by itself: a bad latency range keeps the default latency while a good
    // fillRate beside it is still taken.
    ReadNumber(*it, "fillRate", unit.fillRate, 0, 1);
    ReadRange(*it, "latencySeconds", unit.minLatencySeconds, unit.maxLatencySeconds, 3600);
    ReadNumber(*it, "durationSeconds", unit.durationSeconds, 0, 3600);
    ReadRange(*it, "revenueUsd", unit.minRevenueUsd, unit.maxRevenueUsd, 1000);
}

// Replaces the network list as a whole or leaves it alone. One malformed entry rejects the
// complete list, because the entries are gathered in a local vector that is moved out only at the
// end.
void ReadNetworks(const nlohmann::json& j, std::vector<AdSimulatorNetwork>& out) {
    const auto it = j.find("networks");
    if (it == j.end()) return;
    std::vector<AdSimulatorNetwork> networks;
    bool ok = it->is_array() && !it->empty();
    double total = 0;
    for (size_t i = 0; ok && i < it->size(); ++i) {
        const auto& n = (*it)[i];
        ok = n.is_object() && n.contains("name") && n["name"].is_string() &&
             !n["name"].get<std::string>().empty();
        if (!ok) break;
        // Defaults for the optional keys: an entry with only the name "abc" gets weight 1 and the
        // placement "abc-placement".
        AdSimulatorNetwork net{n["name"].get<std::string>(), 1, n["name"].get<std::string>() + "-placement"};
        if (n.contains("weight")) {
            ok = n["weight"].is_number() && n["weight"].get<double>() >= 0;
            if (ok) net.weight = n["weight"].get<double>();
        }
        if (ok && n.contains("placementId")) {
            ok = n["placementId"].is_string();
            if (ok) net.placementId = n["placementId"].get<std::string>();
        }
        total += net.weight;
        networks.push_back(std::move(net));
    }
    // A weight of 0 is accepted for single networks, which then are not drawn, but the sum must be
    // positive or PickNetwork would have nothing to draw from.
    if (!ok || total <= 0)
        return SettingError(
            "\"networks\" must be a list of {\"name\", \"weight\", \"placementId\"} with some weight");
    out = std::move(networks);
}

std::string FormatName(bool rewarded, bool banner) {
    return banner ? "Banner" : rewarded ? "Rewarded Video" : "Fullscreen";
}

// Rounds to a number of decimal places, halves away from zero: 1.23456 with 4 digits becomes
// 12345.6, then 12346, then 1.2346.
double Round(double value, int digits) {
    const double p = std::pow(10.0, digits);
    return std::round(value * p) / p;
}

}  // namespace

// [SECTION] settings

AdSimulatorSettings AdSimulatorSettings::Parse(const std::string& text) {
    AdSimulatorSettings s;
    // With exceptions off, malformed text comes back as a discarded value, which the next test
    // turns into the defaults.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Debug::LogError(
            std::string(kTag) +
            "AdMediationSimulator.json is not a JSON object; using the built-in defaults");
        return s;
    }
    if (const auto it = j.find("seed"); it != j.end()) {
        // A parsed seed must be written as an integer: 7 is taken, while 7.0 is a floating-point
        // number in JSON terms and is refused, as is -1.
        if (it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0))
            s.seed = it->get<uint64_t>();
        else
            SettingError("\"seed\" must be a whole number of 0 or more");
    }
    ReadBool(j, "failAllLoads", s.failAllLoads);
    ReadNumber(j, "initializedDelaySeconds", s.initializedDelaySeconds, 0, 600);
    ReadNumber(j, "expirySeconds", s.expirySeconds, 0, 1e7);
    ReadUnit(j, "interstitial", s.interstitial);
    ReadUnit(j, "rewarded", s.rewarded);
    ReadUnit(j, "banner", s.banner);
    // ReadNumber writes doubles and the setting is a float, so the value goes through a local that
    // starts at the default and returns unchanged when the key is absent or bad.
    double bannerHeight = s.bannerHeightPixels;
    ReadNumber(j, "bannerHeightPixels", bannerHeight, 0, 2000);
    s.bannerHeightPixels = float(bannerHeight);
    ReadNetworks(j, s.networks);
    ReadRange(j, "undisclosedCpm", s.minUndisclosedCpm, s.maxUndisclosedCpm, 10000);
    if (const auto it = j.find("viewer"); it != j.end()) {
        if (!it->is_object()) {
            SettingError("\"viewer\" must be an object");
        } else {
            ReadBool(*it, "watchToEnd", s.viewerWatchesToEnd);
            ReadNumber(*it, "closeEarlyChance", s.viewerCloseEarlyChance, 0, 1);
        }
    }
    if (const auto it = j.find("presentation"); it != j.end()) {
        // A value that is not a string is turned into empty text, so it ends in the same error
        // branch as an unknown word.
        const std::string p = it->is_string() ? it->get<std::string>() : "";
        if (p == "auto")
            s.presentation = AdPresentation::Auto;
        else if (p == "window")
            s.presentation = AdPresentation::Window;
        else if (p == "headless")
            s.presentation = AdPresentation::Headless;
        else
            SettingError("\"presentation\" must be \"auto\", \"window\" or \"headless\"");
    }
    return s;
}

// Gives usable settings in every case: without a runtime or without the file it logs an error and
// returns the defaults, so a caller can't tell a failed load from a file of defaults except by the
// log.
AdSimulatorSettings AdSimulatorSettings::Load(const std::string& resourcePath) {
    if (!engine::Runtime::Current()) {
        engine::Debug::LogError(std::string(kTag) + "no runtime to load " + resourcePath +
                                ".json from; using the built-in defaults");
        return {};
    }
    const std::string file = engine::Resources::Get().Resolve(resourcePath, {".json"});
    std::ifstream in(file);
    if (file.empty() || !in) {
        engine::Debug::LogError(std::string(kTag) + "resource " + resourcePath +
                                ".json not found; using the built-in defaults");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

// [SECTION] service slot and the resident driver

namespace {

ServiceSlot<AdMediation>& Slot() {
    // Local to the function, so the slot is built at the first call, whatever the order in which
    // static objects of the program are initialised.
    static ServiceSlot<AdMediation> slot([] { return std::make_unique<DesktopAdMediation>(); });
    return slot;
}

// Ticks its simulator once per frame, on real time.
class AdSimulatorDriver final : public engine::Behaviour {
  public:
    // Not owned. The simulator's destructor sets it to null, after which Update does nothing.
    DesktopAdMediation* owner = nullptr;
    void Update() override {
        // The same clock as Now(), which the timers' due times are computed from. Passing another
        // clock here would fire them too early or too late.
        if (owner) owner->Tick(engine::Time::UnscaledTime());
    }
};

}  // namespace

AdMediation& AdMediationService() {
    return Slot().Get();
}

void InstallAdMediation(std::unique_ptr<AdMediation> mediation) {
    Slot().Install(std::move(mediation));
}

struct DesktopAdMediation::Driver {
    engine::Ref<AdSimulatorDriver> behaviour;
};

struct DesktopAdMediation::Overlay {
    engine::Ref<engine::GameObject> ad;  // the full-screen ad's canvas
    engine::Ref<engine::Text> countdown;
    // The second the countdown text shows now. The remaining time is never negative, so -1 matches
    // no value and forces the next update to write the text.
    int shownSecond = -1;
    engine::Ref<engine::GameObject> banner;  // the banner strip's canvas
    // Made for the first drawn ad and kept when the overlay is destroyed, so later ads reuse it.
    std::shared_ptr<engine::Texture> picture;
};

// The generator is seeded from the settings_ member, since the parameter has been moved from by
// then. This needs settings_ to be declared before rng_ in the class, as members are initialised
// in declaration order.
DesktopAdMediation::DesktopAdMediation(AdSimulatorSettings settings)
    : settings_(std::move(settings)),
      rng_(settings_.seed),
      overlay_(std::make_unique<Overlay>()),
      driver_(std::make_unique<Driver>()) {}

DesktopAdMediation::~DesktopAdMediation() {
    if (AdSimulatorDriver* d = driver_->behaviour.Get()) {
        // Cut the link before destroying the object, so an Update that still runs finds no
        // simulator to tick.
        d->owner = nullptr;
        engine::Destroy(d->gameObject());
    }
    // The canvases' buttons hold this simulator's pointer in their click handlers, so they must
    // not outlive it.
    if (engine::Runtime::Current()) {
        DestroyOverlay();
        HideBannerStrip();
    }
}

// Creates the ticking object when there is a runtime and no living driver. The reference reads as
// null once its object is gone, so a new runtime gets a new driver here.
void DesktopAdMediation::EnsureDriver() {
    if (driver_->behaviour || !engine::Runtime::Current()) return;
    // A new runtime has a clock of its own: what was pending keeps the time it had left.
    const double shift = Now() - lastTick_;
    for (Timer& t : timers_) t.at += shift;
    showEndsAt_ += shift;
    engine::GameObject* go = engine::GameObject::Create("AdMediationSimulator");
    engine::DontDestroyOnLoad(go);
    AdSimulatorDriver* d = go->AddComponent<AdSimulatorDriver>();
    d->owner = this;
    driver_->behaviour = d;
    lastTick_ = Now();
}

// Reads 0 without a runtime. Timers may still be added then, and they wait until something calls
// Tick.
double DesktopAdMediation::Now() const {
    return engine::Runtime::Current() ? engine::Time::UnscaledTime() : 0.0;
}

void DesktopAdMediation::After(double seconds, std::function<void()> fire) {
    // Must come before the timer is added: EnsureDriver shifts the pending timers to a new clock,
    // and one already computed from that clock would be shifted twice.
    EnsureDriver();
    // A negative delay counts as 0. The rising order number settles ties, so timers due at the
    // same moment fire in the order they were added; Show relies on this.
    timers_.push_back({Now() + std::max(0.0, seconds), ++timerOrder_, std::move(fire)});
}

void DesktopAdMediation::Tick(double now) {
    lastTick_ = now;
    // Timers added while firing run in this tick when they are due already.
    for (;;) {
        // Searches the whole list again for each firing, for the earliest due timer, because the
        // one fired before may have added others.
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->at <= now &&
                (due == timers_.end() || it->at < due->at || (it->at == due->at && it->order < due->order)))
                due = it;
        if (due == timers_.end()) break;
        // Taken out and erased before the call: the callback may add timers, which can move the
        // vector's storage and make the iterator invalid.
        std::function<void()> fire = std::move(due->fire);
        timers_.erase(due);
        fire();
    }
    // Runs after the timers, so a drawn ad of zero length still reports that it was shown before
    // it is finished. Ads without a window are ended by their own timer from Show, not here.
    if (!showingUnit_.empty()) {
        if (showWindowed_ && now >= showEndsAt_)
            FinishShow(true);
        else
            UpdateOverlay();
    }
}

// Returns a value from 0 up to but not including 1. A fillRate of 1 therefore fills every time and
// one of 0 never does, as StartLoad tests with a plain less-than.
double DesktopAdMediation::Uniform() {
    // 53 bits of the generator: the same sequence on every standard library.
    return double(rng_() >> 11) * (1.0 / 9007199254740992.0);
}

// Takes one draw even when lo equals hi, so narrowing a range to a single value leaves the later
// draws of the sequence in place.
double DesktopAdMediation::Uniform(double lo, double hi) {
    return lo + (hi - lo) * Uniform();
}

void DesktopAdMediation::DebugLog(const std::string& line) const {
    // Silent until Initialize has stored a configuration, as the log level comes from it.
    if (config_ && config_->logLevel >= AdMediationLogLevel::Debug) engine::Debug::Log(kTag + line);
}

// [SECTION] start-up

void DesktopAdMediation::PreInitialize(const AdMediationConfig& config) {
    preConfig_ = config;
}

void DesktopAdMediation::Initialize(const AdMediationConfig& config) {
    // Stored even when the service has started already: a later call changes the log level but
    // raises no second notification. It must precede DebugLog, which reads it.
    config_ = config;
    if (initialized_ || initializing_) return;
    initializing_ = true;
    DebugLog("initialising with " + std::to_string(config.networks.size()) + " networks for " +
             config.adUnitId);
    After(settings_.initializedDelaySeconds, [this] {
        initializing_ = false;
        initialized_ = true;
        initialized.Raise();
    });
}

// [SECTION] loading

DesktopAdMediation::Unit& DesktopAdMediation::UnitFor(Kind kind, const std::string& adUnitId) {
    // Creates the unit's entry on first use. The kind is part of the key, so one id used both for
    // a banner and an interstitial gives two separate states.
    Unit& u = units_[{int(kind), adUnitId}];
    u.kind = kind;
    return u;
}

// The lookup for const queries: an id never used gives null and leaves no entry behind.
const DesktopAdMediation::Unit* DesktopAdMediation::FindUnit(Kind kind, const std::string& adUnitId) const {
    const auto it = units_.find({int(kind), adUnitId});
    return it == units_.end() ? nullptr : &it->second;
}

const AdSimulatorUnitSettings& DesktopAdMediation::SettingsFor(Kind kind) const {
    return kind == Kind::Interstitial ? settings_.interstitial
           : kind == Kind::Rewarded   ? settings_.rewarded
                                      : settings_.banner;
}

void DesktopAdMediation::LoadInterstitialAdapters(const std::string& adUnitId) {
    UnitFor(Kind::Interstitial, adUnitId).adapters = true;
}
void DesktopAdMediation::LoadRewardedAdapters(const std::string& adUnitId) {
    UnitFor(Kind::Rewarded, adUnitId).adapters = true;
}
void DesktopAdMediation::LoadBannerAdapters(const std::string& adUnitId) {
    UnitFor(Kind::Banner, adUnitId).adapters = true;
}

void DesktopAdMediation::RequestInterstitial(const std::string& adUnitId, const std::string&) {
    StartLoad(Kind::Interstitial, adUnitId);
}

void DesktopAdMediation::RequestRewardedVideo(const std::string& adUnitId, const std::string&, double,
                                              double) {
    StartLoad(Kind::Rewarded, adUnitId);
}

void DesktopAdMediation::RequestBanner(const std::string& adUnitId, BannerPosition, int, int) {
    // Set before StartLoad, which may return early. If a banner was hidden while its load is in
    // flight, a new request only sets this flag again, and that load then shows the banner.
    UnitFor(Kind::Banner, adUnitId).bannerWanted = true;
    StartLoad(Kind::Banner, adUnitId);
}

void DesktopAdMediation::HideBanner(const std::string& adUnitId) {
    Unit& u = UnitFor(Kind::Banner, adUnitId);
    // A load in flight goes on, but FinishLoad finds the banner no longer wanted and neither shows
    // nor announces it.
    u.bannerWanted = false;
    u.bannerVisible = false;
    if (bannerUnit_ == adUnitId) HideBannerStrip();
}

void DesktopAdMediation::DestroyBanner(const std::string& adUnitId) {
    HideBanner(adUnitId);
    Unit& u = UnitFor(Kind::Banner, adUnitId);
    u.ready = false;
    u.loading = false;
    ++u.generation;  // a load in flight lands nowhere
}

bool DesktopAdMediation::IsInterstitialReady(const std::string& adUnitId) const {
    const Unit* u = FindUnit(Kind::Interstitial, adUnitId);
    return u && u->ready;
}

bool DesktopAdMediation::HasRewardedVideo(const std::string& adUnitId) const {
    const Unit* u = FindUnit(Kind::Rewarded, adUnitId);
    return u && u->ready;
}

// Begins a load, or posts a failure when the service is not initialised or the unit's adapters are
// not loaded. The outcome, fill included, is drawn here and only delivered later by FinishLoad.
void DesktopAdMediation::StartLoad(Kind kind, const std::string& adUnitId) {
    Unit& u = UnitFor(kind, adUnitId);
    std::string error;
    if (!initialized_)
        error = "The mediation service is not initialised";
    else if (!u.adapters)
        error = "No adapters loaded for ad unit " + adUnitId;
    if (!error.empty()) {
        // Posted as a timer with no delay, so the failure is raised from a tick and not inside the
        // caller's request.
        After(0, [this, kind, adUnitId, error] {
            if (kind == Kind::Interstitial) interstitialFailed.Raise(adUnitId, error);
            if (kind == Kind::Rewarded) rewardedFailed.Raise(adUnitId, error);
            if (kind == Kind::Banner) bannerFailed.Raise(adUnitId, error);
        });
        return;
    }
    if (u.loading) return;  // the load in flight answers this request too
    u.loading = true;
    // A new request gives up an ad that was loaded and not yet shown; the unit is not ready again
    // until this load fills.
    u.ready = false;
    u.requestedAt = Now();
    // The timers carry this number. Those of an earlier load, such as its expiry, then see that
    // the unit has moved on and leave it alone.
    const uint64_t generation = ++u.generation;
    const AdSimulatorUnitSettings& s = SettingsFor(kind);
    // Both draws happen whatever the switch says, so it changes outcomes, not the sequence.
    const bool fills = Uniform() < s.fillRate && !settings_.failAllLoads;
    const double latency = Uniform(s.minLatencySeconds, s.maxLatencySeconds);
    DebugLog("loading " + adUnitId + (fills ? " (fills)" : " (no fill)"));
    After(latency,
          [this, kind, adUnitId, generation, fills] { FinishLoad(kind, adUnitId, generation, fills); });
}

// Delivers the outcome drawn by StartLoad. The stepback notification goes out first, then the
// loaded or failed one, and a banner also reports its impression at once because loading it shows
// it.
void DesktopAdMediation::FinishLoad(Kind kind, const std::string& adUnitId, uint64_t generation, bool fills) {
    Unit& u = UnitFor(kind, adUnitId);
    if (u.generation != generation) return;
    u.loading = false;
    if (!fills) {
        const std::string error =
            settings_.failAllLoads ? "No fill (every load fails in this run)" : "No fill";
        TellStepbackLoad(kind, u, false, -1);
        if (kind == Kind::Interstitial) interstitialFailed.Raise(adUnitId, error);
        if (kind == Kind::Rewarded) rewardedFailed.Raise(adUnitId, error);
        if (kind == Kind::Banner) bannerFailed.Raise(adUnitId, error);
        return;
    }
    const AdSimulatorNetwork& net = PickNetwork();
    u.network = net.name;
    u.placementId = net.placementId;
    int networkIndex = -1;
    // Finds the position by address, which works because PickNetwork returns a reference into the
    // settings' own list. It stays -1 for the fallback network, which is not in that list.
    for (size_t i = 0; i < settings_.networks.size(); ++i)
        if (&settings_.networks[i] == &net) networkIndex = int(i);
    TellStepbackLoad(kind, u, true, networkIndex);
    if (kind == Kind::Banner) {
        if (!u.bannerWanted) return;  // hidden while loading
        u.bannerVisible = true;
        ShowBannerStrip(adUnitId);
        bannerLoaded.Raise(adUnitId, BannerHeightPixels());
        ReportImpression(kind, adUnitId, u);
        return;
    }
    // Set before the loaded notification, so a listener may show the ad from inside its handler.
    u.ready = true;
    After(settings_.expirySeconds, [this, kind, adUnitId, generation] {
        Unit& unit = UnitFor(kind, adUnitId);
        // Nothing expires if the ad has been shown, which clears ready, or if a newer load has
        // replaced it, which changes the generation.
        if (unit.generation != generation || !unit.ready) return;
        unit.ready = false;
        TellStepbackExpiry(kind, unit);
        if (kind == Kind::Interstitial) interstitialExpired.Raise(adUnitId);
        if (kind == Kind::Rewarded) rewardedExpired.Raise(adUnitId);
    });
    if (kind == Kind::Interstitial) interstitialLoaded.Raise(adUnitId);
    if (kind == Kind::Rewarded) rewardedLoaded.Raise(adUnitId);
}

// [SECTION] stepback notifications

namespace {
// The index is the numeric value of the ad kind, as in kPrefixes of ApplyStepback; the two tables
// and the enum must keep the same order.
const char* StepbackTypeName(int kind) {
    static constexpr const char* kNames[] = {"INTERSTITIAL", "REWARDED_VIDEO", "BANNER"};
    return kNames[kind];
}
// Formats a price floor with two decimals. It rounds to the nearest and not down: 0.126 gives
// 0.13.
std::string Floor(double cpm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", cpm);
    return text;
}
}  // namespace

void DesktopAdMediation::ApplyStepback(const std::string& configJson) {
    // Each call starts from the cleared state, so nothing of an earlier configuration remains,
    // even when the new text can't be read.
    stepback_ = {};
    const nlohmann::json config = nlohmann::json::parse(configJson, nullptr, /*allow_exceptions=*/false);
    if (!config.is_object()) {
        DebugLog("stepback: the configuration is not a JSON object; no stepback notifications");
        return;
    }
    // A key that is missing or not a number counts as 0.
    const auto number = [&](const char* key) {
        const auto it = config.find(key);
        return it != config.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    const auto it = config.find("enable_stepback");
    // Stepback is on unless the key holds the boolean false: a missing key or one of another type
    // leaves it on. The limit-ad-tracking flag below is the reverse and needs an explicit true.
    stepback_.on = it == config.end() || !it->is_boolean() || it->get<bool>();
    const auto lat = config.find("is_user_lat");
    stepback_.lat = lat != config.end() && lat->is_boolean() && lat->get<bool>();
    static constexpr const char* kPrefixes[] = {"interstitial", "rewarded", "banner"};
    for (int k = 0; k < 3; ++k) {
        stepback_.stepback[k] = int(number((std::string(kPrefixes[k]) + "_stepback").c_str()));
        stepback_.averageCpm[k] = number((std::string(kPrefixes[k]) + "_average_cpm").c_str());
    }
    DebugLog(std::string("stepback: ") + (stepback_.on ? "on" : "off (enable_stepback is false)"));
}

// Builds the JSON records for one finished load. A fill raises the line item's record and the
// load's statistics, a failure only the line item's. fillIndex changes on a fill alone, so it
// still names the last fill after any number of failures.
void DesktopAdMediation::TellStepbackLoad(Kind kind, Unit& unit, bool fills, int networkIndex) {
    if (!stepback_.on) return;
    const int k = int(kind);
    // The waterfall has one line item per network, floors falling from twice the average CPM; a
    // failed load steps back past the last fill's line, as far as the configuration says.
    const int lines = std::max<int>(1, int(settings_.networks.size()));
    const int previous = unit.fillIndex;
    const int index = fills ? networkIndex
                            : std::min(lines - 1, std::max(0, previous) + std::max(0, stepback_.stepback[k]));
    // With an average CPM of 10 and 4 lines the floors are 20.00, 15.00, 10.00 and 5.00. A
    // negative index has no line and gives empty text. The inner maximum avoids a division by zero
    // with a single line.
    const auto floorOf = [&](int i) {
        return i < 0 ? std::string()
                     : Floor(stepback_.averageCpm[k] * (2.0 - 1.5 * i / std::max(1, lines - 1)));
    };
    const std::string network =
        index >= 0 && index < int(settings_.networks.size()) ? settings_.networks[size_t(index)].name : "";
    OrderedJson fill{{"ad_type", StepbackTypeName(k)},
                     {"stepback", stepback_.stepback[k]},
                     {"fill_index", index},
                     {"previous_fill_index", previous},
                     {"is_lat", stepback_.lat},
                     {"network", network},
                     {"line", network + "-" + StepbackTypeName(k) + "-" + std::to_string(index)},
                     {"current_floor", floorOf(index)},
                     {"previous_floor", floorOf(previous)}};
    const int64_t duration = std::llround(std::max(0.0, Now() - unit.requestedAt) * 1000.0);
    // Copied before the time is added, so the two records share their keys and differ only in the
    // name of the time, which is in milliseconds.
    OrderedJson load = fill;
    fill["duration"] = duration;
    load["total_duration"] = duration;
    if (!fills) {
        lineItemFailed.Raise(fill.dump());
        return;
    }
    unit.fillIndex = index;
    // Kept for the expiry record, which is raised long after this one is gone.
    unit.line = fill["line"].get<std::string>();
    lineItemFilled.Raise(fill.dump());
    stepbackAdLoad.Raise(load.dump());
}

void DesktopAdMediation::TellStepbackExpiry(Kind kind, const Unit& unit) {
    if (!stepback_.on) return;
    const int k = int(kind);
    lineItemExpired.Raise(OrderedJson{
        {"line", unit.line},
        {"network", unit.network},
        {"stepback", stepback_.stepback[k]},
        {"is_lat", stepback_.lat},
        {"ad_type",
         StepbackTypeName(k)}}.dump());
}

// Draws a network in proportion to its weight. With weights 3 and 1, a pick of 3.5 is not below 3,
// so 0.5 remains, which is below 1, and the second network is chosen. A weight of 0 is passed
// over, since the remaining pick is never below it.
const AdSimulatorNetwork& DesktopAdMediation::PickNetwork() {
    double total = 0;
    for (const auto& n : settings_.networks) total += n.weight;
    double pick = Uniform() * total;
    for (const auto& n : settings_.networks) {
        if (pick < n.weight) return n;
        pick -= n.weight;
    }
    static const AdSimulatorNetwork kFallback{"AppLovin", 1, "applovin-test-1"};
    // Reached with a filled list only when rounding leaves a remainder after the last subtraction.
    // An empty list can come from settings built in code, as the parser refuses one.
    return settings_.networks.empty() ? kFallback : settings_.networks.back();
}

// [SECTION] showing and impressions

void DesktopAdMediation::ShowInterstitial(const std::string& adUnitId) {
    Show(Kind::Interstitial, adUnitId);
}

void DesktopAdMediation::ShowRewardedVideo(const std::string& adUnitId) {
    Show(Kind::Rewarded, adUnitId);
}

// Starts a full-screen ad or posts the reason why it can't. A show uses the loaded ad up, so the
// unit has to be requested again before the next one.
void DesktopAdMediation::Show(Kind kind, const std::string& adUnitId) {
    Unit& u = UnitFor(kind, adUnitId);
    const std::string error = !u.ready                ? "No ad is ready for " + adUnitId
                              : !showingUnit_.empty() ? "Another ad is showing"
                                                      : "";
    if (!error.empty()) {
        After(0, [this, kind, adUnitId, error] {
            if (kind == Kind::Interstitial) interstitialFailed.Raise(adUnitId, error);
            if (kind == Kind::Rewarded) rewardedFailedToPlay.Raise(adUnitId, error);
        });
        return;
    }
    u.ready = false;
    showingUnit_ = adUnitId;
    showingKind_ = kind;
    showWindowed_ = Windowed();
    const double duration = SettingsFor(kind).durationSeconds;
    // The kind and the end time must be set before BuildOverlay, which writes the first countdown
    // text from them.
    showEndsAt_ = Now() + duration;
    const uint64_t serial = ++showSerial_;
    if (showWindowed_) BuildOverlay(u.network);
    // Added before the viewer's timer below, so even an ad of zero length is announced as shown,
    // with its impression, before it is closed.
    After(0, [this, kind, adUnitId] {
        if (kind == Kind::Interstitial) interstitialShown.Raise(adUnitId);
        if (kind == Kind::Rewarded) rewardedShown.Raise(adUnitId);
        if (const Unit* unit = FindUnit(kind, adUnitId)) ReportImpression(kind, adUnitId, *unit);
    });
    if (showWindowed_) return;  // the countdown or the close button ends it
    // A simulated viewer: to the end, or closing at some point before it.
    const bool closesEarly = !settings_.viewerWatchesToEnd && Uniform() < settings_.viewerCloseEarlyChance;
    // The factor keeps an early close short of the end: of 30 seconds, less than 29.97 are
    // watched. When the viewer watches to the end no draw is made, since the test above stops
    // before Uniform().
    const double watched = closesEarly ? Uniform(0, duration) * 0.999 : duration;
    After(watched, [this, serial, closesEarly] {
        // If the ad was closed by hand meanwhile, the serial has changed, and this timer must not
        // end the ad that may be showing now.
        if (serial == showSerial_ && !showingUnit_.empty()) FinishShow(!closesEarly);
    });
}

void DesktopAdMediation::FinishShow(bool watchedToEnd) {
    // The state is copied and cleared before any notification, so a listener may show the next ad
    // from its handler without being told that another one is showing.
    const std::string unit = showingUnit_;
    const Kind kind = showingKind_;
    showingUnit_.clear();
    ++showSerial_;
    DestroyOverlay();
    if (kind == Kind::Interstitial) {
        interstitialDismissed.Raise(unit);
        return;
    }
    // The reward is raised before the closing, so a listener handling the close already knows
    // whether it was earned.
    if (watchedToEnd) rewardReceived.Raise(unit);
    rewardedClosed.Raise(unit);
}

double DesktopAdMediation::CountdownSeconds() const {
    return showingUnit_.empty() ? 0.0 : std::max(0.0, showEndsAt_ - Now());
}

void DesktopAdMediation::CloseShowingAd() {
    if (showingUnit_.empty()) return;
    // Closing a rewarded ad before its end time gives no reward.
    FinishShow(Now() >= showEndsAt_);
}

void DesktopAdMediation::ClickShowingAd() {
    if (showingUnit_.empty()) return;
    if (showingKind_ == Kind::Interstitial) {
        interstitialClicked.Raise(showingUnit_);
        return;
    }
    const std::string unit = showingUnit_;
    rewardedClicked.Raise(unit);
    rewardedLeftApplication.Raise(unit);  // a click opens the advertiser's page
}

void DesktopAdMediation::ClickBanner(const std::string& adUnitId) {
    if (IsBannerVisible(adUnitId)) bannerClicked.Raise(adUnitId);
}

bool DesktopAdMediation::IsBannerVisible(const std::string& adUnitId) const {
    const Unit* u = FindUnit(Kind::Banner, adUnitId);
    return u && u->bannerVisible;
}

// A positive setting is used as it is. Otherwise the height is 50 density-independent pixels at
// the screen's density, taken as 160 when unknown: 320 dpi gives 100 pixels, and 420 dpi gives
// 131.25, rounded to 131.
float DesktopAdMediation::BannerHeightPixels() const {
    if (settings_.bannerHeightPixels > 0) return settings_.bannerHeightPixels;
    const float dpi = engine::Screen::Dpi() > 0 ? engine::Screen::Dpi() : 160.0f;
    return std::round(float(kBannerMaxHeight) * dpi / 160.0f);
}

void DesktopAdMediation::ReportImpression(Kind kind, const std::string& adUnitId, const Unit& unit) {
    const AdSimulatorUnitSettings& s = SettingsFor(kind);
    ImpressionData d;
    d.adFormat = FormatName(kind == Kind::Rewarded, kind == Kind::Banner);
    d.networkName = unit.network;
    d.networkPlacementId = unit.placementId;
    OrderedJson j;
    j["adunit_id"] = adUnitId;
    j["adunit_format"] = d.adFormat;
    j["network_name"] = d.networkName;
    j["network_placement_id"] = d.networkPlacementId;
    j["country"] = "US";
    // Here publisherRevenue stays absent, in the structure and in the JSON, so listeners must test
    // for it. This branch draws 34 random numbers where the other draws one, so the network's name
    // also affects the later sequence.
    if (unit.network == "undisclosed") {
        // The auction's figures, but not what the publisher earns.
        static const char kHex[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i) d.encryptedCpm += kHex[rng_() & 15];
        d.clearingPrice = Round(Uniform(settings_.minUndisclosedCpm, settings_.maxUndisclosedCpm), 4);
        d.lastCpm = Round(Uniform(settings_.minUndisclosedCpm, settings_.maxUndisclosedCpm), 4);
        j["precision"] = "undisclosed";
        j["encrypted_cpm"] = d.encryptedCpm;
        j["clearing_price"] = d.clearingPrice;
        j["last_cpm"] = d.lastCpm;
    } else {
        d.publisherRevenue = Round(Uniform(s.minRevenueUsd, s.maxRevenueUsd), 8);
        j["precision"] = "estimated";
        j["publisher_revenue"] = *d.publisherRevenue;
    }
    // Written last, as the text must contain the fields filled in by either branch.
    d.jsonRepresentation = j.dump();
    DebugLog("impression " + d.jsonRepresentation);
    impressionTracked.Raise(adUnitId, d);
}

// [SECTION] window drawing

bool DesktopAdMediation::Windowed() const {
    // An explicit setting wins over what the graphics report. Auto draws only with a runtime whose
    // graphics service is ready and not headless.
    if (settings_.presentation != AdPresentation::Auto)
        return settings_.presentation == AdPresentation::Window;
    engine::Runtime* rt = engine::Runtime::Current();
    const engine::Graphics* g = rt ? rt->FindService<engine::Graphics>() : nullptr;
    return g && g->IsReady() && !g->IsHeadless();
}

namespace {

// A test card: colour bars over a checkerboard, with a white frame.
std::shared_ptr<engine::Texture> MakeTestPicture() {
    constexpr int kSize = 128;
    static const uint8_t kBars[6][3] = {{230, 60, 60}, {240, 170, 40}, {240, 230, 60},
                                        {70, 190, 90}, {60, 120, 230}, {150, 80, 200}};
    std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
            // Frame goes before bars and bars before checkerboard. The bars fill rows 42 to 84 of
            // 128, and x * 6 / 128 runs from 0 to 5, so the bar index stays within the table.
            const bool frame = x < 4 || y < 4 || x >= kSize - 4 || y >= kSize - 4;
            const bool checker = ((x / 16) + (y / 16)) % 2 == 0;
            const uint8_t* bar = kBars[x * 6 / kSize];
            const bool inBars = y >= kSize / 3 && y < kSize * 2 / 3;
            for (int c = 0; c < 3; ++c) p[c] = frame ? 255 : inBars ? bar[c] : checker ? 200 : 120;
            p[3] = 255;
        }
    return engine::Texture::FromPixels(kSize, kSize, std::move(px));
}

engine::Text* MakeText(engine::GameObject* parent, const std::string& name, const std::string& text,
                       engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 pos, float fontSize) {
    engine::GameObject* go = engine::CreateUIObject(name, parent->transform());
    go->GetComponent<engine::RectTransform>()->Place(anchor, size, pos);
    auto* t = go->AddComponent<engine::Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->SetColor(engine::Color::White());
    // Texts let touches through, so that a label lying on a button, such as the X, doesn't take
    // the click from it.
    t->SetRaycastTarget(false);
    return t;
}

engine::GameObject* MakeRootCanvas(const std::string& name, int order) {
    engine::UI::RegisterComponents();
    engine::GameObject* root = engine::CreateUIObject(name);
    // Survives scene loads, so an ad or banner stays up when the game changes scenes. It has to be
    // destroyed explicitly, by DestroyOverlay or HideBannerStrip.
    engine::DontDestroyOnLoad(root);
    root->AddComponent<engine::Canvas>()->SetSortingOrder(order);
    root->AddComponent<engine::GraphicRaycaster>();
    return root;
}

}  // namespace

void DesktopAdMediation::BuildOverlay(const std::string& networkName) {
    using engine::Vec2;
    DestroyOverlay();
    engine::GameObject* root = MakeRootCanvas("AdMediationSimulator Ad", kOverlaySortingOrder);
    overlay_->ad = root;

    // A dark backdrop over the whole screen: it also keeps touches from reaching the game.
    engine::GameObject* backdrop = engine::CreateUIObject("Backdrop", root->transform());
    auto* rect = backdrop->GetComponent<engine::RectTransform>();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    backdrop->AddComponent<engine::Image>()->SetColor(engine::Color(0.05f, 0.05f, 0.08f, 0.96f));

    if (!overlay_->picture) overlay_->picture = MakeTestPicture();
    engine::GameObject* picture = engine::CreateUIObject("Picture", root->transform());
    picture->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {860, 860}, {0, 40});
    picture->AddComponent<engine::RawImage>()->SetTexture(overlay_->picture);
    picture->AddComponent<engine::Button>()->onClick.AddListener([this] { ClickShowingAd(); });

    MakeText(root, "Title", "Test Ad", {0.5f, 0.5f}, {900, 90}, {0, 560}, 72);
    MakeText(root, "Network", networkName, {0.5f, 0.5f}, {900, 70}, {0, -470}, 52);
    // Forces UpdateOverlay at the end of this method to fill the new, still empty text, even if
    // the last ad stopped at the same second.
    overlay_->shownSecond = -1;
    overlay_->countdown = MakeText(root, "Countdown", "", {0, 1}, {480, 90}, {260, -80}, 56);

    engine::GameObject* close = engine::CreateUIObject("Close", root->transform());
    close->GetComponent<engine::RectTransform>()->Place({1, 1}, {120, 120}, {-90, -90});
    close->AddComponent<engine::Image>()->SetColor(engine::Color(0.3f, 0.3f, 0.35f, 1));
    close->AddComponent<engine::Button>()->onClick.AddListener([this] { CloseShowingAd(); });
    MakeText(close, "Label", "X", {0.5f, 0.5f}, {120, 120}, {0, 0}, 64);
    UpdateOverlay();
}

void DesktopAdMediation::UpdateOverlay() {
    engine::Text* t = overlay_->countdown.Get();
    // There is no text while an ad runs without a window, and Tick calls this for such ads too.
    if (!t) return;
    // Only when the shown second changes: a frame in between allocates nothing.
    const int left = int(std::ceil(CountdownSeconds()));
    if (left == overlay_->shownSecond) return;
    overlay_->shownSecond = left;
    t->SetText(showingKind_ == Kind::Rewarded ? "Reward in " + std::to_string(left) : std::to_string(left));
}

void DesktopAdMediation::DestroyOverlay() {
    if (engine::GameObject* go = overlay_->ad.Get()) engine::Destroy(go);
    overlay_->ad.Reset();
    overlay_->countdown.Reset();
}

void DesktopAdMediation::ShowBannerStrip(const std::string& adUnitId) {
    // Only one strip exists at a time. This also clears bannerUnit_, so the new unit must be
    // stored after it.
    HideBannerStrip();
    // Stored without a window as well, so that HideBanner recognises the current unit either way.
    bannerUnit_ = adUnitId;
    if (!Windowed()) return;
    engine::GameObject* root = MakeRootCanvas("AdMediationSimulator Banner", kBannerSortingOrder);
    overlay_->banner = root;
    const auto* canvas = root->GetComponent<engine::Canvas>();
    const float scale = engine::Canvas::ScaleFor(
        engine::Vec2(float(engine::Screen::Width()), float(engine::Screen::Height())),
        canvas->ReferenceResolution(), canvas->MatchMode(), 0.5f);
    // The layout works in canvas units and the banner's size is in screen pixels. At a canvas
    // scale of 0.5 one pixel is 2 units, so a height of 100 pixels becomes 200 units and covers
    // the height that bannerLoaded reports.
    const float unitsPerPixel = 1.0f / (scale > 0 ? scale : 1.0f);
    const float height = BannerHeightPixels() * unitsPerPixel;
    // As wide as a real banner (320 density-independent pixels), at most the screen's width.
    const float dpi = engine::Screen::Dpi() > 0 ? engine::Screen::Dpi() : 160.0f;
    // At 320 dpi this is 640 pixels, cut to the screen's width on a narrower window.
    const float widthPixels = std::min(float(kBannerMaxWidth) * dpi / 160.0f, float(engine::Screen::Width()));
    const float width = widthPixels * unitsPerPixel;
    engine::GameObject* strip = engine::CreateUIObject("Strip", root->transform());
    auto* rect = strip->GetComponent<engine::RectTransform>();
    rect->SetAnchors({0.5f, 0}, {0.5f, 0});
    // The pivot and the anchors are both at the bottom centre, so position 0, 0 rests the strip on
    // the screen's lower edge.
    rect->SetPivot({0.5f, 0});
    rect->SetSizeDelta({width, height});
    rect->SetAnchoredPosition({0, 0});
    strip->AddComponent<engine::Image>()->SetColor(engine::Color(0.15f, 0.35f, 0.7f, 1));
    strip->AddComponent<engine::Button>()->onClick.AddListener([this, adUnitId] { ClickBanner(adUnitId); });
    const Unit* u = FindUnit(Kind::Banner, adUnitId);
    MakeText(strip, "Label", "Test Banner - " + (u ? u->network : std::string()), {0.5f, 0.5f},
             {width, height}, {0, 0}, std::min(48.0f, height * 0.4f));
}

void DesktopAdMediation::HideBannerStrip() {
    if (engine::GameObject* go = overlay_->banner.Get()) engine::Destroy(go);
    overlay_->banner.Reset();
    bannerUnit_.clear();
}

}  // namespace platform
