// The offline event buffers of both analytics transports, as a later run reads them back: the HTTP
// transport's array of tagged events (split into elements, each restored on its own before its
// push) and the gRPC transport's array of tracker events. A buffer that does not read is refused
// or skipped with a logged error, never a crash; a buffer that reads is written back whole (what a
// run reads, it can store again without losing an event).
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "fuzz/fuzz_support.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/analytics/events/event_base.h"
#include "sdk/wire/tracker/tracker_wire.h"

using namespace vesk;
using pinwood_fuzz::BufferKind;

namespace {

void HttpBuffer(std::string_view text) {
    std::vector<analytics::BufferElement> elements;
    const bool split = analytics::SplitEventArray(text, elements);
    // Each element with an id is restored on its own before it is pushed (a failure drops it).
    for (const analytics::BufferElement& element : elements) {
        if (element.id.empty()) continue;
        try {
            const auto events = analytics::EventsFromJsonText("[" + std::string(element.text) + "]");
            PINWOOD_FUZZ_CHECK(events.size() <= 1);
        } catch (const std::invalid_argument&) {
        }
    }
    std::vector<std::unique_ptr<analytics::EventBase>> events;
    try {
        events = analytics::EventsFromJsonText(text);
    } catch (const std::invalid_argument&) {
        return;
    }
    // A buffer the reader takes is one the loader splits too.
    PINWOOD_FUZZ_CHECK(split);
    const std::string written = analytics::EventsToJsonText(events);
    const auto again = analytics::EventsFromJsonText(written);
    PINWOOD_FUZZ_CHECK(again.size() == events.size());
    PINWOOD_FUZZ_CHECK(analytics::EventsToJsonText(again) == written);
}

void GrpcBuffer(std::string_view text) {
    std::vector<analyticspb::Event> events;
    std::string error;
    if (!tracker::EventsFromJsonText(std::string(text), events, &error)) {
        PINWOOD_FUZZ_CHECK(events.empty() && !error.empty());
        return;
    }
    const std::string written = tracker::EventsToJsonText(events);
    std::vector<analyticspb::Event> again;
    PINWOOD_FUZZ_CHECK(tracker::EventsFromJsonText(written, again, &error));
    PINWOOD_FUZZ_CHECK(tracker::EventsToJsonText(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    switch (in.Kind<BufferKind>()) {
        case BufferKind::HttpBuffer:
            HttpBuffer(in.text);
            break;
        case BufferKind::GrpcBuffer:
            GrpcBuffer(in.text);
            break;
        case BufferKind::kCount:
            break;
    }
    return 0;
}
