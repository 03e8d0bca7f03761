#pragma once
// RequestRunner: every call from the SDK to the publisher's services. Name a request type, hand
// over a record and two callbacks; the runner serialises the record to JSON, encrypts it (unless
// the settings' DebugMode or DevelopmentMode is on), sends it raw or as a one-field form, and
// later calls back on the main thread with the decrypted, parsed answer or with a RequestError:
//
//   RequestRunner::Post<GAResponse>(RequestType::Ga, request, false,
//       [](const GAResponse& r) { ... },
//       [](const RequestError& e) { ... });
//
// Rules for callers:
//   - Every request ends in exactly one callback, never in an exception; a missing callback makes
//     that outcome silent. A success callback that throws is followed by error(Exception).
//   - Callbacks run on the main thread, on a later frame, except failures found before sending
//     (no URL, serialisation), which call back at once.
//   - Records convert with to_json / from_json (nlohmann, found by ADL); RawJson sends text as is.
//   - Transfers run on libcurl's multi interface, polled once per frame by a routine on the
//     runner's resident object (it survives scene loads). Requests still in flight when the
//     runner is destroyed end with no callback: the objects they would call into are going too.

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/routine.h"
#include "sdk/core/auto_scene_singleton.h"
#include "sdk/core/http_paths.h"
#include "sdk/core/log.h"
#include "sdk/wire/endpoints.h"
#include "sdk/wire/request_records.h"

namespace vesk {

template <class X>
using SuccessCallback = std::function<void(const X&)>;
using ErrorCallback = std::function<void(const RequestError&)>;
/// Extra request headers, sent in this order.
using Headers = std::vector<std::pair<std::string, std::string>>;

namespace detail {
template <class T>
std::string SerializeBody(const T& data) {
    return Json(data).dump();
}
inline std::string SerializeBody(const RawJson& data) {
    return data.text;
}
inline std::string SerializeBody(const Json& data) {
    return data.dump();
}
inline std::string SerializeBody(const NoData&) {
    return {};
}

template <class X>
X ParseAnswer(const std::string& text) {
    return Json::parse(text).get<X>();
}
template <>
inline Json ParseAnswer<Json>(const std::string& text) {
    return Json::parse(text);
}
}  // namespace detail

class RequestRunner : public AutoSceneSingleton<RequestRunner> {
  public:
    // ---- the static face: what senders call ----

    template <class X, class T>
    static void Post(RequestType type, const T& data, bool inBackground, SuccessCallback<X> success,
                     ErrorCallback error, const Headers& headers = {}) {
        if (RequestRunner* r = Running(error))
            r->MakeRequest<X>(type, HttpMethod::Post, data, inBackground, std::move(success),
                              std::move(error), headers);
    }
    template <class X>
    static void Get(RequestType type, SuccessCallback<X> success, ErrorCallback error) {
        if (RequestRunner* r = Running(error))
            r->MakeRequest<X>(type, HttpMethod::Get, NoData{}, false, std::move(success), std::move(error),
                              {});
    }
    /// A GET of the given URL, sent by the worker of `type`.
    template <class X>
    static void Get(const std::string& url, RequestType type, SuccessCallback<X> success,
                    ErrorCallback error) {
        if (RequestRunner* r = Running(error))
            r->MakeRequest<X>(url, type, HttpMethod::Get, NoData{}, false, std::move(success),
                              std::move(error), {});
    }

    // ---- the instance face ----

    template <class X, class T>
    void MakeRequest(RequestType type, HttpMethod method, const T& data, bool inBackground,
                     SuccessCallback<X> success, ErrorCallback error, const Headers& headers) {
        const std::string url = HttpPaths::GetURL(type);
        if (url.empty()) return FailNoUrl(error);
        MakeRequest<X>(url, type, method, data, inBackground, std::move(success), std::move(error), headers);
    }

    template <class X, class T>
    void MakeRequest(const std::string& url, RequestType type, HttpMethod method, const T& data,
                     bool inBackground, SuccessCallback<X> success, ErrorCallback error,
                     const Headers& headers) {
        LogPreparing(type, inBackground);
        std::string body;
        if (method == HttpMethod::Post) {
            try {
                body = detail::SerializeBody(data);
            } catch (const std::exception& e) {
                return FailSerialization(e, error);
            }
        }
        // The answer is parsed into X here, where X is known; Send's worker catches what throws.
        auto deliver = [success](const std::string& text, const std::string& id, const std::string& tag) {
            X answer = detail::ParseAnswer<X>(text);
            LogInvoking(id, tag);
            if (success) success(answer);
        };
        auto background = [success] {
            if (success) success(X{});
        };
        Send(Request{url, type, method, std::move(body), inBackground, headers}, std::move(deliver),
             std::move(background), std::move(error));
    }

    /// GET a file with no time-out; onComplete(bytes) on success, onError() on a network or HTTP error.
    void Download(const std::string& url, std::function<void(const std::string&)> onComplete,
                  std::function<void()> onError);
    /// Fire a GET at a tracking URL (5 s time-out); the outcome is only logged.
    void AttributionTrack(const std::string& url);

    /// Transfers in flight (tests, benchmarks).
    size_t InFlight() const { return transfers_.size(); }

    void Awake() override;
    void OnDestroy() override;
    ~RequestRunner() override;

    static constexpr int kAttributionTimeoutSeconds = 5;
    /// Connections open to one host at a time, each reused; transfers beyond wait for one.
    static constexpr long kConnectionsPerHost = 8;

  private:
    struct Request {
        std::string url;
        RequestType type;
        HttpMethod method;
        std::string body;
        bool inBackground;
        Headers headers;
    };
    struct Transfer;
    using Deliver =
        std::function<void(const std::string& decrypted, const std::string& id, const std::string& tag)>;

    static RequestRunner* Running(const ErrorCallback& error);
    static void FailNoUrl(const ErrorCallback& error);
    static void FailSerialization(const std::exception& e, const ErrorCallback& error);
    static void LogPreparing(RequestType type, bool inBackground);
    /// Logged under the tag of the worker that ran the request.
    static void LogInvoking(const std::string& id, const std::string& tag);

    void Send(Request request, Deliver deliver, std::function<void()> background, ErrorCallback error);
    std::shared_ptr<Transfer> StartTransfer(const std::string& url, bool post, bool form,
                                            const std::string& body, long timeoutSeconds,
                                            const Headers& headers, bool agent);
    struct Pending {
        std::shared_ptr<Transfer> transfer;
        std::string id;
        std::string tag;
        Deliver deliver;
        ErrorCallback error;
    };
    engine::Routine Worker(std::shared_ptr<Pending> pending);
    void Complete(Pending& pending);
    engine::Routine DownloadWorker(std::shared_ptr<Transfer> t,
                                   std::function<void(const std::string&)> onComplete,
                                   std::function<void()> onError);
    engine::Routine TrackWorker(std::shared_ptr<Transfer> t);
    engine::Routine Pump();
    void Poll();
    void Shutdown();
    static void SafeError(const ErrorCallback& error, RequestError e);

    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<Transfer>> transfers_;
};

}  // namespace vesk
