#include "sdk/analytics/proto/vesk_grpc.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/runtime.h"
#include "sdk/analytics/proto/tracker_call.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "sdk/wire/tracker/tracker_wire.h"

// [SECTION] Retry log lines (any thread)
// [SECTION] Lifecycle and channel
// [SECTION] Sending
// [SECTION] The offline store

namespace vesk::analytics {

namespace {

using resilience::Failure;
using resilience::Outcome;
using resilience::PolicyContext;

constexpr const char* kOperationItem = "Operation";  // the log tag of the send it runs for

std::shared_ptr<resilience::PolicyScheduler>& ChosenScheduler() {
    static std::shared_ptr<resilience::PolicyScheduler> chosen;
    return chosen;
}

std::shared_ptr<resilience::PolicyScheduler> ProcessScheduler() {
    static const auto scheduler = std::make_shared<resilience::ThreadScheduler>();
    return scheduler;
}

// [SECTION] Retry log lines (any thread)

std::string ThreadId() {
    std::ostringstream s;
    s << std::this_thread::get_id();
    return s.str();
}

void LogRetry(const Failure& f, int retryCount, PolicyContext& context) {
    std::string tag = "SendAsync";
    if (const auto it = context.Items.find(kOperationItem); it != context.Items.end())
        if (const auto* name = std::any_cast<std::string>(&it->second)) tag = *name;
    if (f.status)
        Log::Instance().Warn(Format("[{0}] RPC: Exception: {1} - {2} - {3} - Retrying {4}", ThreadId(),
                                    f.status->codeName, f.status->detail, f.message, retryCount),
                             tag);
    else
        Log::Instance().Warn(Format("[{0}] RPC: Exception: {1}", ThreadId(), f.message), tag);
}

}  // namespace

// [SECTION] Lifecycle and channel

const char* VeskGRPC::ChannelStateName(ChannelState state) {
    switch (state) {
        case ChannelState::Idle:
            return "Idle";
        case ChannelState::Connecting:
            return "Connecting";
        case ChannelState::Ready:
            return "Ready";
        case ChannelState::TransientFailure:
            return "TransientFailure";
        case ChannelState::Shutdown:
            return "Shutdown";
    }
    return "Shutdown";
}

void VeskGRPC::UsePolicyScheduler(std::shared_ptr<resilience::PolicyScheduler> scheduler) {
    ChosenScheduler() = std::move(scheduler);
}

void VeskGRPC::Awake() {
    AutoSceneSingleton::Awake();
    if (NullableInstance() != this) return;  // a copy: the registered one does the work
    engine::DontDestroyOnLoad(gameObject());
    Log::Instance().Debug("Initializing VeskGRPC", "Awake");
    _sessionEvents.clear();
    _failedEvents.clear();
    _cancellation = resilience::CancellationSource();
    _cancellationAll = resilience::CancellationSource();
    _scheduler = ChosenScheduler() ? ChosenScheduler() : ProcessScheduler();
    _circuitBreaker = std::make_shared<resilience::CircuitBreakerPolicy>(
        _scheduler, CircuitBreakerThreshold, static_cast<double>(CircutBreakerTime),
        resilience::CircuitBreakerPolicy::Callbacks{
            nullptr,
            [] { Log::Instance().Warn("RPC: Closing the circuit", "Awake"); },
            [] { Log::Instance().Warn("RPC: Half-open: Next call decides if we continue", "Awake"); },
        });
    _policy = std::make_unique<resilience::PolicyStack>(std::vector<std::shared_ptr<resilience::Policy>>{
        std::make_shared<resilience::RetryPolicy>(_scheduler, static_cast<double>(RetryWaitTime), LogRetry),
        _circuitBreaker,
    });

    const Settings& settings = Settings::Instance();
    _analyticsUrl = settings.TrackerAddress;
    if (_analyticsUrl.empty())
        Log::Instance().Error("No TrackerAddress in the settings: events cannot be delivered", "Awake");
    grpc::SslCredentialsOptions tls;  // no client certificate
    if (!settings.TrackerRootCertificates.empty()) {
        std::ifstream in(settings.TrackerRootCertificates, std::ios::binary);
        std::ostringstream pem;
        pem << in.rdbuf();
        if (!in || pem.str().empty())
            Log::Instance().Error("Cannot read the tracker's trust roots " +
                                      settings.TrackerRootCertificates + "; no connection will be trusted",
                                  "Awake");
        // An unreadable file must not fall back to the system's roots: trust nothing instead.
        tls.pem_root_certs = pem.str().empty() ? std::string("-") : pem.str();
    }
    _credentials = grpc::SslCredentials(tls);
    ConnectToTracker();
}

void VeskGRPC::ConnectToTracker() {
    if (_trackerConnection) {
        const ChannelState s = State();
        if (s != ChannelState::Shutdown && s != ChannelState::TransientFailure) return;
    }
    _trackerConnection = grpc::CreateChannel(_analyticsUrl, _credentials);
    _trackerClient = analyticspb::Tracker::NewStub(_trackerConnection);
}

VeskGRPC::ChannelState VeskGRPC::State() const {
    if (!_trackerConnection) return ChannelState::Shutdown;
    return static_cast<ChannelState>(_trackerConnection->GetState(false));
}

void VeskGRPC::DisconnectFromTracker() {
    const ChannelState s = State();
    if (s == ChannelState::Ready || s == ChannelState::Idle) {
        Log::Instance().Debug("Disconnecting from Tracker", "DisconnectFromTracker");
        // The channel shuts down with its last reference; the sends were cancelled first, so
        // their calls let go of theirs as they end.
        _trackerClient.reset();
        _trackerConnection.reset();
        Log::Instance().Debug("Done", "DisconnectFromTracker");
    } else {
        Log::Instance().Warn(
            std::string("Couldnt disconnect because channel state was ") + ChannelStateName(s),
            "DisconnectFromTracker");
    }
}

void VeskGRPC::OnApplicationQuit() {
    if (NullableInstance() == this && !_quitting) {
        _quitting = true;
        // Whatever is not delivered yet waits in the store for the next start.
        WriteStore(Undelivered(true));
        _cancellation.Cancel();
        _cancellationAll.Cancel();
        // The cancelled calls complete on gRPC's threads a moment later; the channel and the
        // program's objects must outlive that, or the process can abort on its way out.
        if (!AwaitTrackerCalls(std::chrono::seconds(2)))
            Log::Instance().Warn(
                Format("{0} tracker calls did not end after their cancellation", TrackerCallsInFlight()),
                "OnApplicationQuit");
        DisconnectFromTracker();
    }
    AutoSceneSingleton::OnApplicationQuit();
}

void VeskGRPC::InitFromProtocol() {
    std::vector<analyticspb::Event> loaded = LoadFailedEventsFromPreviousSession();
    if (!loaded.empty()) _failedEvents = std::move(loaded);
}

// [SECTION] Sending

void VeskGRPC::Send(const analyticspb::Event& ev) {
    if (_quitting || _sessionEvents.count(ev.id()) > 0) return;
    Log::Instance().Debug(
        Format("Sending event: {0} Data: {1} ID: {2}", ev.type(), tracker::MapText(ev.eventdata()), ev.id()),
        "Send");
    _sessionEvents.insert(ev.id());
    StartRoutine(SendRoutine(ev));
}

engine::Routine VeskGRPC::SendRoutine(analyticspb::Event ev) {
    if (!InternetConnectionUtils::IsConnected()) {
        AddFailedEvent(ev);
        SaveFailedEvents();
        Log::Instance().Debug(Format("Found {0} failed events. Saving...", _failedEvents.size()),
                              "SendRoutine");
        co_return;
    }
    // Frame-scoped, not block-scoped: what a wait polls lives as long as the routine does.
    std::shared_ptr<SendResult> all, one;
    const uint64_t sendId = _nextSend++;
    _sends.emplace(sendId, ev);
    // In the store from now on: a process killed while the call is retried keeps the event.
    SaveFailedEvents();
    if (!_failedEvents.empty()) {
        // The store keeps the batch's events until the batch is delivered.
        const uint64_t batchId = _nextSend++;
        std::vector<analyticspb::Event>& batch = _batches[batchId];
        batch.swap(_failedEvents);
        _failedEvents.clear();
        const size_t count = batch.size();
        Log::Instance().Debug(Format("Sending {0} events", count), "SendRoutine");
        all = SendAllAsync(batch);
        co_await engine::WaitUntil([r = all.get()] { return r->finished; });
        if (!all->delivered) co_return;  // cancelled at quit, which stored them
        _batches.erase(batchId);
        SaveFailedEvents();
        Log::Instance().Debug(Format("Sent {0} events!", count), "SendRoutine");
    }
    one = SendAsync(ev);
    co_await engine::WaitUntil([r = one.get()] { return r->finished; });
    if (!one->delivered) co_return;
    _sends.erase(sendId);
    Log::Instance().Debug("Sent event " + ev.id(), "SendRoutine");
    std::erase_if(_failedEvents, [&](const analyticspb::Event& e) { return e.id() == ev.id(); });
    SaveFailedEvents();
}

std::shared_ptr<VeskGRPC::SendResult> VeskGRPC::SendAsync(const analyticspb::Event& ev) {
    auto result = std::make_shared<SendResult>();
    auto context = PolicyContext::Make("RetryContext");
    context->Items["CancellationTokenSource"] = _cancellation;
    context->Items[kOperationItem] = std::string("SendAsync");
    auto request = std::make_shared<const analyticspb::Event>(ev);
    _policy->Execute(context, _cancellation.Token(),
                     TrackCall(_trackerClient, std::move(request), gRPCDeadline), [result](const Outcome& o) {
                         const bool ok = o.IsSuccess();
                         engine::MainThread::Post([result, ok] {
                             result->delivered = ok;
                             result->finished = true;
                         });
                     });
    return result;
}

std::shared_ptr<VeskGRPC::SendResult> VeskGRPC::SendAllAsync(const std::vector<analyticspb::Event>& batch) {
    auto result = std::make_shared<SendResult>();
    auto context = PolicyContext::Make("RetryContext");
    context->Items["CancellationTokenSource"] = _cancellationAll;
    context->Items[kOperationItem] = std::string("SendAllAsync");
    auto request = std::make_shared<analyticspb::Events>();
    for (const analyticspb::Event& e : batch) *request->add_events() = e;
    _policy->Execute(context, _cancellationAll.Token(),
                     TrackAllCall(_trackerClient, std::move(request), gRPCDeadline),
                     [result](const Outcome& o) {
                         const bool ok = o.IsSuccess();
                         engine::MainThread::Post([result, ok] {
                             result->delivered = ok;
                             result->finished = true;
                         });
                     });
    return result;
}

// [SECTION] The offline store

void VeskGRPC::AddFailedEvent(const analyticspb::Event& ev) {
    for (const analyticspb::Event& e : _failedEvents)
        if (e.id() == ev.id()) return;
    _failedEvents.push_back(ev);
    Log::Instance().Debug("Added failed event " + ev.id(), "AddFailedEvent");
}

size_t VeskGRPC::UndeliveredCount() const {
    return Undelivered(true).size();
}

std::vector<analyticspb::Event> VeskGRPC::Undelivered(bool withSends) const {
    std::vector<analyticspb::Event> out;
    std::unordered_set<std::string> seen;
    auto add = [&](const analyticspb::Event& e) {
        if (seen.insert(e.id()).second) out.push_back(e);
    };
    for (const auto& [id, batch] : _batches)
        for (const analyticspb::Event& e : batch) add(e);
    for (const analyticspb::Event& e : _failedEvents) add(e);
    if (withSends)
        for (const auto& [id, e] : _sends) add(e);
    return out;
}

void VeskGRPC::SaveFailedEvents() {
    WriteStore(Undelivered(true));
}

void VeskGRPC::WriteStore(const std::vector<analyticspb::Event>& events) {
    if (!engine::Runtime::Current()) return;
    EngineStorage& storage = EngineStorage::Instance();
    if (events.empty()) {
        if (storage.HasKey(Constants::EventDatagRPC)) storage.Delete(Constants::EventDatagRPC);
        return;
    }
    storage.SetString(Constants::EventDatagRPC, tracker::EventsToJsonText(events));
}

std::vector<analyticspb::Event> VeskGRPC::LoadFailedEventsFromPreviousSession() {
    EngineStorage& storage = EngineStorage::Instance();
    if (!storage.HasKey(Constants::EventDatagRPC)) return {};
    std::vector<analyticspb::Event> events;
    std::string error;
    if (!tracker::EventsFromJsonText(storage.GetString(Constants::EventDatagRPC), events, &error)) {
        // Left in place, so that nothing is lost to a reader that could not make sense of it.
        Log::Instance().Error("The offline buffer cannot be read (" + error + "); it is left as it is",
                              "LoadFailedEventsFromPreviousSession");
        return {};
    }
    Log::Instance().Info(Format("Loaded {0} in failed requests from offline buffer", events.size()),
                         "LoadFailedEventsFromPreviousSession");
    return events;
}

}  // namespace vesk::analytics
