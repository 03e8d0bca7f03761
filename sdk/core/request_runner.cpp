/*
 * Turns a prepared request into a libcurl transfer and its outcome into a callback. Send checks
 * and encrypts the body, then hands it to StartVeskService or calls StartTransfer and leaves a
 * Worker routine waiting. Pump runs Poll once a frame; Poll drives the shared multi handle and
 * sets a transfer's done flag, which the waiting routines watch. Complete then decrypts the answer
 * and delivers it or reports an error. Downloads and tracking calls share the transfers and the
 * polling but skip encryption. Awake must have made the multi handle before a transfer can start.
 */
#include "sdk/core/request_runner.h"

#include <algorithm>

#include "engine/time.h"
#include "platform/desktop_http.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "sdk/crypto/crpyto.h"

namespace vesk {

namespace {

// libcurl calls this for each chunk that arrives, so the answer grows piece by piece in the
// transfer's response string. The returned count must equal the bytes offered; another value makes
// libcurl abort with a write error.
size_t Append(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Characters, not bytes: UTF-8 continuation bytes don't count.
size_t CharCount(const std::string& s) {
    // The top two bits of a continuation byte are 10. "né" is the bytes 6E C3 A9: masked with C0
    // they give 40, C0 and 80, so two are counted.
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An empty result means failure, already logged here; Send turns it into EncryptionError instead
// of sending the plain text.
std::string Encrypt(const std::string& plain) {
    const CryptoResult r = Crpyto::TryEncrypt(plain, Settings::Instance().PayloadKey);
    if (r.Ok()) return r.text;
    Log::Instance().Error(r.message, r.tag);
    return {};
}

// Empty for an empty text or a payload that fails its checks (logged); a text that is not Base64
// at all throws, as a malformed answer does.
std::string Decrypt(const std::string& payload) {
    if (payload.empty()) return {};
    const CryptoResult r = Crpyto::TryDecrypt(payload, Settings::Instance().PayloadKey);
    if (r.Ok()) return r.text;
    // The throw is caught in Complete and reported as SDKError::Exception, while an empty result
    // of this function becomes DecryptionError there.
    if (r.error == CryptoError::InvalidBase64) throw std::runtime_error("The answer is not Base64 text");
    if (r.error == CryptoError::TagMismatch)
        Log::Instance().Exception(r.message, r.tag);
    else
        Log::Instance().Error(r.message, r.tag);
    return {};
}

std::string Agent() {
    return Format("{0} {1} {2} {3}", DeviceDataUtil::BundleId(), DeviceDataUtil::AppVersion(), "Android",
                  Settings::Instance().TarnGameId);
}

}  // namespace

// One libcurl transfer and what it brought back.
struct RequestRunner::Transfer {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string body;  // outlives the transfer: libcurl reads it in place
    std::string response;
    char errbuf[CURL_ERROR_SIZE] = {};
    // Set by Poll, or by StartTransfer when the transfer can't start; result and status are final
    // once it is true.
    bool done = false;
    CURLcode result = CURLE_OK;
    long status = 0;
    double started = 0;

    // The easy handle goes first because it still refers to the form and the header list. The
    // strings and the error buffer are members, so they outlive this body.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
    }
    // Prefers the detailed text in errbuf to libcurl's general one. An HTTP status such as 404 is
    // no transport error and gives an empty string.
    std::string TransportError() const {
        if (result == CURLE_OK) return {};
        return errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(result));
    }
};

// ---- lifecycle ----

void RequestRunner::Awake() {
    AutoSceneSingleton::Awake();
    engine::DontDestroyOnLoad(gameObject());
    platform::EnsureCurl();
    multi_ = curl_multi_init();
    // A few connections per host, kept open and reused; more transfers at once wait inside libcurl
    // for one of them (every request still starts at once and ends in one callback). Without the
    // bound, a burst opens a connection per request: a server with a thread per connection (the
    // emulator) then has every thread held by idle keep-alive connections and refuses new ones
    // past its listen backlog, and later requests stall for seconds.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
    // This bounds the idle connections kept by the whole multi handle, not by host, so several
    // hosts share the eight cached connections.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kConnectionsPerHost);
    StartRoutine(Pump());
}

void RequestRunner::OnDestroy() {
    Shutdown();
}
RequestRunner::~RequestRunner() {
    Shutdown();
}

void RequestRunner::Shutdown() {
    if (!multi_) return;
    if (!transfers_.empty())
        Log::Instance().Warn(Format("{0} requests still in flight are dropped", transfers_.size()),
                             "RequestRunner");
    // libcurl wants each easy handle detached before the multi handle is cleaned up. A routine may
    // still hold its Transfer, so the easy handle can be freed later, by the last owner. Its done
    // flag stays false, so that routine doesn't go on to a callback.
    for (const auto& t : transfers_) curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

// Gate for the static calls: a null result tells Post and Get to do nothing more, because the
// error callback has already run, with status 0.
RequestRunner* RequestRunner::Running(const ErrorCallback& error) {
    if (RequestRunner* r = Instance()) return r;
    Log::Instance().Warn("Request refused: the application is not running", "MakeRequest");
    SafeError(error, RequestError{HttpError{0, "The application is not running"}, SDKError::RequestError});
    return nullptr;
}

// ---- failures before sending ----

void RequestRunner::SafeError(const ErrorCallback& error, RequestError e) {
    if (!error) return;
    try {
        // A std::exception thrown by the caller's own error handler ends in the log and doesn't
        // unwind into a routine or the sending code.
        error(e);
    } catch (const std::exception& ex) {
        Log::Instance().Exception(ex);
    }
}

void RequestRunner::FailNoUrl(const ErrorCallback& error) {
    Log::Instance().Error("Empty URL. Something is seriously wrong!", "MakeRequest");
    SafeError(error, RequestError{std::nullopt, SDKError::InvalidRequestURL});
}

void RequestRunner::FailSerialization(const std::exception& e, const ErrorCallback& error) {
    Log::Instance().Exception(e);
    Log::Instance().Error("JSON Serialization failed.", "MakeRequest");
    SafeError(error, RequestError{std::nullopt, SDKError::JSONSerializationError});
}

void RequestRunner::LogPreparing(RequestType type, bool inBackground) {
    const Settings& s = Settings::Instance();
    const Endpoint* e = FindEndpoint(type);
    const std::string name = e ? std::string(e->name) : ToText(static_cast<int32_t>(type));
    Log::Instance().Debug(Format("Preparing for request {0}. Debug Mode: {1} Dev Mode: {2} Background: {3}",
                                 name, s.DebugMode, s.DevelopmentMode, inBackground),
                          "MakeRequest");
}

void RequestRunner::LogInvoking(const std::string& id, const std::string& tag) {
    Log::Instance().Debug("Invoking request success callback for " + id + ".", tag);
}

// ---- sending ----

void RequestRunner::Send(Request request, Deliver deliver, std::function<void()> background,
                         ErrorCallback error) {
    Log& log = Log::Instance();
    const Settings& s = Settings::Instance();
    std::string body = std::move(request.body);
    if (request.method == HttpMethod::Post) {
        log.Debug(Format("Serialized data. Length: {0}", CharCount(body)), "MakeRequest");
        log.Debug(body, "MakeRequest");
        // A JSON dump never gives an empty text, so this is reached by a POST of NoData or of a
        // RawJson without text.
        if (body.empty()) {
            log.Error("Empty JSON Data. Something is wrong!", "MakeRequest");
            return SafeError(error, RequestError{std::nullopt, SDKError::JSONNoDataError});
        }
        // Either switch is enough to send plain text. The encrypted text replaces body before the
        // background branch, so both ways of sending get the same bytes.
        if (!s.DebugMode && !s.DevelopmentMode) {
            body = Encrypt(body);
            if (body.empty()) {
                log.Error("Empty encrypted data. Something is wrong!", "MakeRequest");
                return SafeError(error, RequestError{std::nullopt, SDKError::EncryptionError});
            }
            log.Debug(body, "MakeRequest");
        }
    }
    if (request.url.empty()) return FailNoUrl(error);
    const int timeout = TimeoutSeconds(request.type);

    if (request.inBackground) {
        // The background path tracks nothing: the id, time-out, extra headers and error callback
        // play no part in it. The success callback runs at once with a default-constructed answer,
        // so it means handed over, not answered.
        DeviceUtils::StartVeskService(request.url, body);
        if (background) background();
        return;
    }

    // The form worker always POSTs, whatever the method asked for.
    const bool form = WorkerFor(request.type) == Worker::Form;
    const bool post = form || request.method == HttpMethod::Post;
    const std::string tag = form ? "InternalHttpWorkerForm" : "InternalHttpWorker";
    std::string id = NewGuid();
    log.Debug(Format("Making {0} request to {1}. Id: {2} Timeout: {3}", HttpMethodName(request.method),
                     request.url, id, timeout),
              tag);
    // Pending owns what the routine needs after Send has returned. StartTransfer runs while it is
    // built, before the routine starts.
    auto pending = std::make_shared<Pending>(
        Pending{StartTransfer(request.url, post, form, body, timeout, request.headers, true), std::move(id),
                tag, std::move(deliver), std::move(error)});
    StartRoutine(Worker(std::move(pending)));
}

std::shared_ptr<RequestRunner::Transfer> RequestRunner::StartTransfer(const std::string& url, bool post,
                                                                      bool form, const std::string& body,
                                                                      long timeoutSeconds,
                                                                      const Headers& headers, bool agent) {
    auto t = std::make_shared<Transfer>();
    t->body = body;
    t->started = engine::Time::RealtimeSinceStartup();
    CURL* h = t->easy;
    // A transfer that can't start is returned already done with an error code, so its routine ends
    // through the same path as a network failure. It isn't put in transfers_, since Poll would get
    // no message for it.
    if (!h || !multi_) {
        t->done = true;
        t->result = CURLE_FAILED_INIT;
        return t;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    platform::RestrictToWeb(h);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeoutSeconds);  // 0: none
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t->response);
    // Lets Poll get from the easy handle back to its Transfer. The pointer owns nothing; it stays
    // valid because transfers_ holds a share until Poll has finished with it.
    curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());

    if (agent) {
        // A form must keep the multipart Content-Type that libcurl writes, since it carries the
        // boundary between parts.
        if (!form) t->headers = curl_slist_append(t->headers, "Content-Type: text/plain");
        t->headers = curl_slist_append(t->headers, ("X-Vesk-Agent: " + Agent()).c_str());
    }
    for (const auto& [name, value] : headers)
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip before larger bodies.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->headers);

    if (form) {
        t->mime = curl_mime_init(h);
        curl_mimepart* part = curl_mime_addpart(t->mime);
        curl_mime_name(part, "data");
        curl_mime_data(part, t->body.data(), t->body.size());
        curl_mime_filename(part, "file.dat");
        curl_mime_type(part, "application/octet-stream");
        curl_easy_setopt(h, CURLOPT_MIMEPOST, t->mime);
    } else if (post) {
        // Known size: sent with Content-Length, never chunked.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, t->body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    if (curl_multi_add_handle(multi_, h) != CURLM_OK) {
        t->done = true;
        t->result = CURLE_FAILED_INIT;
        return t;
    }
    transfers_.push_back(t);
    int running = 0;
    // If the transfer ends within this call, its message stays queued and the next Poll picks it
    // up.
    curl_multi_perform(multi_, &running);  // get the connection going this frame
    return t;
}

// ---- polling ----

engine::Routine RequestRunner::Pump() {
    for (;;) {
        Poll();
        co_await engine::NextFrame();
    }
}

void RequestRunner::Poll() {
    if (!multi_ || transfers_.empty()) return;
    int running = 0;
    // Advances the transfers without blocking. No user callback runs inside this function: the
    // routines act on the done flag themselves, so a callback that starts a request can't change
    // transfers_ during the loop.
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        curl_multi_remove_handle(multi_, easy);  // invalidates msg
        if (!t) continue;
        // result and status are filled in before done is set, as the routines read them once they
        // see it.
        t->result = result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->status);
        t->done = true;
        // Gives up the runner's share of the Transfer. t may dangle afterwards if no routine holds
        // another, so it isn't used past this point.
        transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                        [t](const std::shared_ptr<Transfer>& p) { return p.get() == t; }),
                         transfers_.end());
    }
}

// ---- completion ----

engine::Routine RequestRunner::Worker(std::shared_ptr<Pending> pending) {
    // Only the shared state crosses the suspension; the work is done outside the coroutine.
    std::shared_ptr<Pending> p = std::move(pending);
    while (!p->transfer->done) co_await engine::NextFrame();
    Complete(*p);
}

void RequestRunner::Complete(Pending& p) {
    const Transfer& t = *p.transfer;
    Log& log = Log::Instance();
    const double elapsed = engine::Time::RealtimeSinceStartup() - t.started;
    const int32_t status = static_cast<int32_t>(t.status);
    log.Debug(Format("Request returned ({0}) in {1}s with response code {2}", p.id, elapsed, status), p.tag);
    if (t.response.empty())
        log.Debug("Request " + p.id + " did not receive any data!", p.tag);
    else
        log.Debug(Format("Received data size: {0}", t.response.size()), p.tag);

    const std::string transportError = t.TransportError();
    // Only 200 counts as success, so 204 is an error too. The server's text is preferred as the
    // message: a 500 with the body "busy" reports 500 and "busy", a refused connection reports
    // status 0 and libcurl's text.
    if (!transportError.empty() || status != 200) {
        const std::string message = !t.response.empty() ? t.response : transportError;
        log.Warn("Invoking request error callback for " + p.id + ". Message: " + message, p.tag);
        return SafeError(p.error, RequestError{HttpError{status, message}, SDKError::RequestError});
    }

    try {
        const std::string decrypted = Decrypt(t.response);
        log.Debug("Decrypted request contents: " + decrypted, p.tag);
        // Also taken for a 200 with no body, since Decrypt returns empty for it.
        if (decrypted.empty())
            return SafeError(p.error, RequestError{HttpError{status, ""}, SDKError::DecryptionError});
        p.deliver(decrypted, p.id, p.tag);
    } catch (const std::exception& e) {
        log.Exception(e);
        SafeError(p.error, RequestError{HttpError{status, ""}, SDKError::Exception});
    }
}

void RequestRunner::Download(const std::string& url, std::function<void(const std::string&)> onComplete,
                             std::function<void()> onError) {
    Log::Instance().Debug("Downloading file from url " + url, "Download");
    StartRoutine(DownloadWorker(StartTransfer(url, false, false, {}, 0, {}, false), std::move(onComplete),
                                std::move(onError)));
}

engine::Routine RequestRunner::DownloadWorker(std::shared_ptr<Transfer> transfer,
                                              std::function<void(const std::string&)> complete,
                                              std::function<void()> fail) {
    std::shared_ptr<Transfer> t = std::move(transfer);
    auto onComplete = std::move(complete);
    auto onError = std::move(fail);
    while (!t->done) co_await engine::NextFrame();
    // Wider than Complete's test: 204 or 304 passes, 404 goes to onError. A transfer cut off
    // midway fails through result even if its status was 200.
    const bool ok = t->result == CURLE_OK && t->status >= 200 && t->status < 400;
    if (ok) {
        if (onComplete) onComplete(t->response);
    } else {
        Log::Instance().Debug("Download failed: " + (t->result != CURLE_OK ? t->TransportError()
                                                                           : "status " + ToText(t->status)),
                              "Download");
        if (onError) onError();
    }
}

void RequestRunner::AttributionTrack(const std::string& url) {
    StartRoutine(TrackWorker(StartTransfer(url, false, false, {}, kAttributionTimeoutSeconds, {}, false)));
}

engine::Routine RequestRunner::TrackWorker(std::shared_ptr<Transfer> transfer) {
    std::shared_ptr<Transfer> t = std::move(transfer);
    while (!t->done) co_await engine::NextFrame();
    const std::string transportError = t->TransportError();
    // Exactly 200 is needed to log it as tracked; a 204 is logged as failed with "status 204".
    if (transportError.empty() && t->status == 200)
        Log::Instance().Debug("Attribution event tracked", "AttributionTrack");
    else
        Log::Instance().Debug("Attribution tracking failed: " +
                                  (transportError.empty() ? "status " + ToText(t->status) : transportError),
                              "AttributionTrack");
}

}  // namespace vesk
