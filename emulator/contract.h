#pragma once
// The contract of each endpoint: how the SDK's request runner sends a request (the endpoint
// table's worker: a text/plain body or a multipart form with the one field "data"; POST whenever
// a record goes out; the "X-Vesk-Agent" header) and which record it carries (every key of the
// record's table, each value of its kind, no other keys). A received request is checked against
// it; in strict mode a request that breaks it is answered 400 with the reasons, in lenient mode
// the reasons go into the request log and the request is served as usual.
//
//   std::vector<std::string> v = CheckTransport("Stepback", shape, "pinwood");
//   Append(v, CheckRecord("Stepback", decrypted));
//   if (!v.empty() && mode == ContractMode::Strict) ... 400 with JoinViolations(v)
//
// The records come from the wire tables where the SDK shares them (configuration, stepback, GA);
// the others are written here in the same X(key, member, type) form until the SDK shares them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk::emulator {

enum class ContractMode {
    Strict,   ///< off-contract requests are refused with 400 and the reasons
    Lenient,  ///< off-contract requests are served; the reasons are kept in the request log
};

std::string_view ContractModeName(ContractMode mode);
std::optional<ContractMode> ContractModeByName(std::string_view name);

/// What the server saw of a request before reading its record.
struct RequestShape {
    std::string method;                   ///< "POST"
    std::string contentType;              ///< the Content-Type header; empty when absent
    std::optional<std::string> agent;     ///< the X-Vesk-Agent header; none when absent
    bool form = false;                    ///< a multipart/form-data body
    std::vector<std::string> formFields;  ///< names of the form's parts, in order
    bool hasBody = false;                 ///< a non-empty payload (the raw body or the "data" field)
};

/// How the request was sent: method, worker (raw or form), content type and agent header.
/// `gameId` is the settings' TarnGameId, which ends the agent; empty: not checked. No reasons for
/// an endpoint without a contract (an unknown name).
std::vector<std::string> CheckTransport(std::string_view endpoint, const RequestShape& shape,
                                        std::string_view gameId);

/// What the request carried: the decrypted record (null for a request without a body) against the
/// endpoint's record.
std::vector<std::string> CheckRecord(std::string_view endpoint, const nlohmann::ordered_json& record);

/// A record that keeps to the endpoint's contract (every key with a value of its kind): what a
/// test or a tool sends when the record's content does not matter. Null for an endpoint whose
/// requests carry none.
nlohmann::ordered_json SampleRecord(std::string_view endpoint);

/// Every endpoint's contract, for the admin API (GET /_emulator/contract): per endpoint name its
/// "methods", "worker" ("raw", "form" or null: either), "agent" (whether the header is required),
/// "record" (key -> kind, null: not checked) and a "sample" record.
nlohmann::ordered_json DescribeContract();

/// The agent header as the SDK's runner writes it: "BUNDLE VERSION Android GAMEID".
std::string SampleAgent(std::string_view gameId);

/// The reasons as one line for a 400 answer, at most a few of them spelled out.
std::string JoinViolations(const std::vector<std::string>& violations);

}  // namespace vesk::emulator
