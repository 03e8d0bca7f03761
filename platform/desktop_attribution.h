#pragma once
// The desktop's attribution service: there is no attribution server here, so every call becomes
// one JSON line appended to a file (normally attribution.jsonl in the data directory), flushed at
// once so `tail -f` shows it as it happens:
//
//   {"time":1735000000000,"call":"configure","app_token":"pinwoodattribution","environment":"sandbox",
//    "log_level":"debug","open_deferred_deep_links":true,"event_buffering":false,
//    "send_in_background":false,"callbacks":["attribution_changed","event_tracked",...]}
//   {"time":1735000000001,"call":"start"}
//   {"time":1735000000002,"call":"event","token":"ii0001",
//    "callback_parameters":{"network":"Simulated","placement_id":"p1"},"revenue":0.01,"currency":"USD"}
//   {"time":1735000000003,"call":"ad_revenue","source":"mediation","json":"{\"revenue\":0.01}"}
//
// "revenue" and "currency" appear only on events that carry revenue; the ad revenue's JSON is
// kept as the text it came as, valid JSON or not.
//
// The attribution it delivers comes from the resource "AttributionSimulator"
// (resources/AttributionSimulator.json), all fields optional:
//
//   {"delivery_delay_seconds": 2.0,
//    "attribution": {"ad_id": "...", "network": "...", "ad_group": "...", "campaign": "...",
//                    "creative": "...", "click_label": "...", "tracker_name": "...",
//                    "tracker_token": "..."}}
//
// A missing resource, or a malformed one, gives the built-in organic attribution after one second
// (logged). The delivery follows Start by that many seconds of engine real time, on the main
// thread, as does each session and event response (on the next frame). A file that cannot be
// written is logged once, the lines are dropped and the responses are failures; nothing is thrown.
// Include this only where one is constructed; callers use platform/attribution.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/attribution.h"

namespace platform {

struct DesktopAttributionState;  // the service's state, shared with its pending deliveries

/// What the desktop service delivers, and when.
struct AttributionSimulatorSettings {
    static constexpr const char* kResourcePath = "AttributionSimulator";

    /// Real seconds from Start to the attribution-changed callback.
    double deliveryDelaySeconds = 1.0;
    /// The built-in one: an organic install.
    AttributionRecord attribution{.network = "Organic", .trackerName = "Organic"};

    /// Read the resource file's JSON text; what is missing or malformed keeps its default, and
    /// each problem is one logged error naming `origin`.
    static AttributionSimulatorSettings FromJsonText(const std::string& text, const std::string& origin);
    /// From the current runtime's resources; the defaults (logged) when there is none to read.
    static AttributionSimulatorSettings LoadResource();
};

class DesktopAttribution final : public Attribution {
  public:
    using ClockFn = std::function<int64_t()>;  ///< Unix ms, for the lines' "time"
    /// The file name inside the data directory.
    static constexpr const char* kFileName = "attribution.jsonl";

    /// Empty path: nothing is written (logged once at the first call). Empty clock: the system
    /// clock.
    explicit DesktopAttribution(std::string filePath, AttributionSimulatorSettings settings = {},
                                ClockFn clock = {});
    ~DesktopAttribution() override;
    DesktopAttribution(const DesktopAttribution&) = delete;
    DesktopAttribution& operator=(const DesktopAttribution&) = delete;

    void Configure(AttributionConfig config) override;
    void Start() override;
    void TrackEvent(const AttributionEvent& event) override;
    void TrackAdRevenue(const std::string& source, const std::string& rawJson) override;
    std::optional<AttributionRecord> CurrentAttribution() const override;

    const std::string& FilePath() const;
    const AttributionSimulatorSettings& Settings() const;

  private:
    // Shared with the pending deliveries and responses, which may outlive this object.
    std::shared_ptr<DesktopAttributionState> s_;
};

}  // namespace platform
