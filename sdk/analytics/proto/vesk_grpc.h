#pragma once
// VeskGRPC: the resident object that sends wire events to the tracker over a TLS channel
// (setting TrackerAddress; trust roots from the PEM file TrackerRootCertificates, else the
// system's; no client certificate). Each event gets one send routine on the main thread:
//
//   offline      the event joins _failedEvents and the offline store "Vesk.EventData.gRPC" at once
//   online       first the waiting events as one TrackAll, then the event's own Track
//
// Each call runs inside the policy stack, outermost first: retry forever (3 s between attempts,
// a warning with the thread id before each wait), the shared circuit breaker (3 failures in a row
// open it for 5 s; then one trial call), the call with a deadline 5 s after its own start. The
// stack and the calls run on gRPC's and the policies' threads; their outcome comes back through
// the engine's main-thread queue, where the routine, the lists and the store are touched.
//
// Nothing handed over is lost to an ended process, killed or not: the offline store holds every
// event not delivered yet (waiting, in a batch, in its retry loop), rewritten whenever that set
// changes, and they go out with the first event sent online after the next start (a repeat
// carries its first "event_id").
// An event id is sent once per process.
//
//   VeskGRPC::Instance()->InitFromProtocol();   // the first access creates it (and its channel)
//   VeskGRPC::Instance()->Send(ToWireEvent(e));
//
// Main thread only, except where noted.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <grpcpp/security/credentials.h>

#include "analytics/analytics.grpc.pb.h"
#include "analytics/analytics.pb.h"
#include "engine/routine.h"
#include "sdk/core/auto_scene_singleton.h"
#include "sdk/resilience/cancellation.h"
#include "sdk/resilience/policy.h"
#include "sdk/resilience/scheduler.h"

namespace vesk::analytics {

class VeskGRPC : public AutoSceneSingleton<VeskGRPC> {
  public:
    static constexpr int CircuitBreakerThreshold = 3;  ///< consecutive failures that open the circuit
    static constexpr int RetryWaitTime = 3;            ///< seconds between retries
    static constexpr int CircutBreakerTime = 5;        ///< seconds the circuit stays open
    static constexpr int gRPCDeadline = 5;             ///< seconds from each call's start to its deadline

    /// The channel's connectivity, as gRPC numbers it.
    enum class ChannelState { Idle = 0, Connecting = 1, Ready = 2, TransientFailure = 3, Shutdown = 4 };
    static const char* ChannelStateName(ChannelState state);

    /// Where the retry waits and the breaker's time come from for objects created from now on;
    /// null: the process's own timer thread. Tests and benchmarks pass a ManualScheduler.
    static void UsePolicyScheduler(std::shared_ptr<resilience::PolicyScheduler> scheduler);

    void Awake() override;
    void OnApplicationQuit() override;

    /// Takes the events of the offline store as the waiting ones, when it has any.
    void InitFromProtocol();
    /// A new channel and client when there is none or the channel is shut down or failing.
    void ConnectToTracker();
    /// Sends the event once per process: an id seen before is skipped without a word.
    void Send(const analyticspb::Event& ev);
    /// Shuts a ready or idle channel down; any other state is logged and left.
    void DisconnectFromTracker();
    /// The offline store's events (it is left in place: it is deleted only once they are
    /// delivered). Empty, with the store untouched, when it is absent or cannot be read.
    std::vector<analyticspb::Event> LoadFailedEventsFromPreviousSession();

    // ---- what it holds (tests, debug views) ----
    ChannelState State() const;
    size_t FailedCount() const { return _failedEvents.size(); }
    size_t SessionEventCount() const { return _sessionEvents.size(); }
    /// Events handed over and not delivered yet: waiting, in a batch or in a send.
    size_t UndeliveredCount() const;
    const resilience::CircuitBreakerPolicy& CircuitBreaker() const { return *_circuitBreaker; }

  private:
    /// What a send's routine waits on; set on the main thread from the posted outcome.
    struct SendResult {
        bool finished = false;
        bool delivered = false;
    };
    engine::Routine SendRoutine(analyticspb::Event ev);
    std::shared_ptr<SendResult> SendAsync(const analyticspb::Event& ev);
    std::shared_ptr<SendResult> SendAllAsync(const std::vector<analyticspb::Event>& batch);
    void AddFailedEvent(const analyticspb::Event& ev);
    /// Every undelivered event worth keeping, deduplicated by id, in hand-over order: the
    /// batches on their way, the waiting ones and, with `withSends`, the events in a send.
    std::vector<analyticspb::Event> Undelivered(bool withSends) const;
    /// Writes the store with every undelivered event (Undelivered(true)), or deletes it when there
    /// is none. Called whenever that set changes, so a killed process loses none of them.
    void SaveFailedEvents();
    void WriteStore(const std::vector<analyticspb::Event>& events);

    std::shared_ptr<grpc::Channel> _trackerConnection;
    std::shared_ptr<analyticspb::Tracker::Stub> _trackerClient;
    std::string _analyticsUrl;
    std::shared_ptr<grpc::ChannelCredentials> _credentials;
    std::shared_ptr<resilience::PolicyScheduler> _scheduler;
    std::shared_ptr<resilience::CircuitBreakerPolicy> _circuitBreaker;
    std::unique_ptr<resilience::PolicyStack> _policy;
    resilience::CancellationSource _cancellation;
    resilience::CancellationSource _cancellationAll;
    std::vector<analyticspb::Event> _failedEvents;
    std::unordered_set<std::string> _sessionEvents;                ///< ids Send took in this process
    std::map<uint64_t, std::vector<analyticspb::Event>> _batches;  ///< batches on their way
    std::map<uint64_t, analyticspb::Event> _sends;                 ///< single sends on their way
    uint64_t _nextSend = 1;
    bool _quitting = false;
};

}  // namespace vesk::analytics
