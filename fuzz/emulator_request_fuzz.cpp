// The emulator's handling of a service request's body, step by step as its handler takes it: the
// nesting limit measured before any parse, the payload decrypted under the settings' key (or read
// as plain JSON), the record checked against its endpoint's contract, the consent service's
// answer filled and its choice recorded, an analytics event stored. A bad body is refused with a
// reason, never a crash. The first byte picks the endpoint; a second choice bit sends the rest
// encrypted, as the SDK does.
#include <memory>
#include <string>
#include <vector>

#include "emulator/consent.h"
#include "emulator/contract.h"
#include "emulator/event_store.h"
#include "emulator/json_depth.h"
#include "emulator/services.h"
#include "fuzz/fuzz_support.h"
#include "sdk/crypto/crpyto.h"

using namespace vesk;
using namespace vesk::emulator;

namespace {

std::unique_ptr<EventStore> store;
int64_t now = 0;

void Handle(const std::string& endpoint, const std::string& payload, const std::string& key) {
    RequestShape shape;
    shape.method = "POST";
    shape.contentType = IsFormEndpoint(endpoint) ? "multipart/form-data; boundary=x" : "text/plain";
    shape.form = IsFormEndpoint(endpoint);
    if (shape.form) shape.formFields = {"data"};
    shape.agent = SampleAgent("fuzz");
    shape.hasBody = !payload.empty();
    std::vector<std::string> violations = CheckTransport(endpoint, shape, "fuzz");
    PINWOOD_FUZZ_CHECK(violations.empty());  // the SDK's own way of sending

    Json request = nullptr;
    if (!payload.empty()) {
        if (!WithinJsonDepth(payload)) return;
        const CryptoResult decrypted = Crpyto::TryDecrypt(payload, key);
        if (decrypted.Ok()) {
            if (!WithinJsonDepth(decrypted.text)) return;
            request = Json::parse(decrypted.text, nullptr, false);
            if (request.is_discarded()) return;
        } else {
            const Json plain = Json::parse(payload, nullptr, false);
            if (plain.is_discarded() || !plain.is_structured()) return;
            request = plain;  // with plain bodies on
        }
    }
    for (std::string& v : CheckRecord(endpoint, request)) violations.push_back(std::move(v));
    if (!violations.empty()) PINWOOD_FUZZ_CHECK(!JoinViolations(violations).empty());

    if (endpoint == "GDPRGetConsent") {
        ConsentState state;
        Json answer = DefaultConsentAnswer();
        state.FillAnswer(request, answer);
        PINWOOD_FUZZ_CHECK(answer.is_object());
    } else if (endpoint == "GDPRSetConsent") {
        ConsentState state;
        bool changed = false;
        if (!state.RecordChoice(request, &changed)) PINWOOD_FUZZ_CHECK(!changed);
    } else if (endpoint == "Analytics") {
        if (!request.is_object() || !request.contains("event_id") || !request["event_id"].is_string() ||
            request["event_id"].get<std::string>().empty())
            return;
        const auto typeIt = request.find("event_type");
        const std::string type =
            typeIt != request.end() && typeIt->is_string() ? typeIt->get<std::string>() : std::string();
        std::string why;
        if (now % 4096 == 0) store = EventStore::Open("", &why);  // a fresh store now and then
        const std::optional<bool> fresh =
            store->Add(request["event_id"].get<std::string>(), type, request, ++now, &why);
        PINWOOD_FUZZ_CHECK(fresh.has_value());
        (void)EventStore::EventTimeMs(request);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    store = EventStore::Open("", &error);
    if (!store) pinwood_fuzz::Broken(error.c_str(), __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    const std::vector<std::string>& names = EndpointNames();
    const std::string& endpoint = names[in.choice % names.size()];
    const bool encrypt = (in.choice / names.size()) % 2 == 1;
    const std::string key = pinwood_fuzz::FuzzPayloadKey();
    std::string payload(in.text);
    if (encrypt && !payload.empty()) payload = Crpyto::TryEncrypt(payload, key).text;
    Handle(endpoint, payload, key);
    return 0;
}
