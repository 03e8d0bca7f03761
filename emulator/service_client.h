#pragma once
// A small blocking client for the emulator, on libcurl like the SDK: the raw worker's text/plain
// body, the form worker's multipart field "data", the agent header both send, the encrypted
// exchange around them, and the plain-JSON admin API. For tests and tools; every call has a
// bounded time-out.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk::emulator {

struct ClientReply {
    long status = 0;      ///< HTTP status; 0 when no answer arrived
    std::string body;     ///< the answer's bytes
    std::string headers;  ///< the answer's header lines as received
    std::string error;    ///< libcurl's error text; empty when the exchange completed
    bool Completed() const { return error.empty(); }
};

class ServiceClient {
  public:
    /// `baseUrl` is "http://127.0.0.1:PORT"; `key` the payload key for `Call`.
    ServiceClient(std::string baseUrl, std::string key, long timeoutMs = 5000);

    /// The raw worker: POST with "Content-Type" "text/plain" unless `headers` give another one.
    ClientReply PostRaw(const std::string& path, const std::string& body,
                        const std::vector<std::string>& headers = {}) const;
    /// The form worker: POST of a multipart form with one binary field "data".
    ClientReply PostForm(const std::string& path, const std::string& body) const;
    ClientReply Get(const std::string& path) const;
    /// The X-Vesk-Agent header of every request (default: SampleAgent("pinwood"), as the SDK's
    /// runner writes it); empty sends none.
    void SetAgent(std::string agent) { agent_ = std::move(agent); }
    /// Any method with a JSON body (the admin API's PUT, PATCH, DELETE).
    ClientReply Send(const std::string& method, const std::string& path, const std::string& body) const;

    struct Exchange {
        ClientReply reply;
        /// The decrypted, parsed answer; none when the status was not 200 or it did not decrypt.
        std::optional<nlohmann::ordered_json> answer;
    };
    /// Encrypts the record, sends it as the worker would (`form` or raw) and decrypts the answer.
    Exchange Call(const std::string& path, const nlohmann::ordered_json& record, bool form) const;

    /// Sent as "X-Emulator-Token" with every call that has a body (Send, Admin but GET).
    void SetAdminToken(std::string token) { adminToken_ = std::move(token); }

    /// Admin API call: the parsed JSON answer, or none when it failed or did not parse.
    std::optional<nlohmann::ordered_json> Admin(const std::string& method, const std::string& path,
                                                const nlohmann::ordered_json& body = nullptr) const;

  private:
    ClientReply Perform(const std::string& method, const std::string& path, const std::string* body,
                        const std::vector<std::string>& headers, bool form) const;

    std::string baseUrl_;
    std::string key_;
    std::string adminToken_;
    long timeoutMs_;
    std::string agent_;
};

}  // namespace vesk::emulator
