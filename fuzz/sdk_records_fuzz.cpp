// The SDK's stored values and notifications as their owners read them: the analytics user record,
// the consent service's texts, the conversion values and the ad mediation's ad-expired notice.
// A value that does not read is an exception its owner catches (and sets aside); nothing else may
// escape, and a record that was read writes out as text that reads back to the same record.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_support.h"
#include "sdk/analytics/events/event_records.h"
#include "sdk/analytics/events/events.h"
#include "sdk/wire/consent_records.h"
#include "sdk/wire/ltv_records.h"

using namespace vesk;
using pinwood_fuzz::SdkRecordKind;

namespace {

// Json::parse(stored).get<R>(), as the owner reads it; a record read once reads back the same.
template <class R>
void ReadStored(std::string_view stored) {
    R record;
    try {
        const Json json = Json::parse(stored);
        if constexpr (std::is_same_v<R, GDPRLocalization>) {
            if (json.is_null()) return;  // no texts stored
        }
        record = json.get<R>();
    } catch (const std::exception&) {
        return;  // the owner sets the value aside and starts afresh
    }
    const std::string written = Json(record).dump();
    const R again = Json::parse(written).get<R>();
    PINWOOD_FUZZ_CHECK(Json(again).dump() == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinwood_fuzz::StartRuntime("sdk-records");  // the records read the device's facts from it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    switch (in.Kind<SdkRecordKind>()) {
        case SdkRecordKind::UserData:
            ReadStored<analytics::UserData>(in.text);
            break;
        case SdkRecordKind::ConsentTexts:
            ReadStored<GDPRLocalization>(in.text);
            break;
        case SdkRecordKind::ConversionValueData:
            ReadStored<ConversionValueData>(in.text);
            break;
        case SdkRecordKind::AdExpired: {
            ReadStored<analytics::AdExpired>(in.text);
            const auto event = analytics::events::AdExpiredEvent::FromJsonText(in.text);
            if (event) PINWOOD_FUZZ_CHECK(event->EventType() == "ad_expired");
            break;
        }
        case SdkRecordKind::kCount:
            break;
    }
    return 0;
}
