// The emulator's handling of requests, in-process through its own handler (Emulator::AnswerDirectly:
// the server's dispatch of a request it has read, with no connection): service requests with raw
// or multipart bodies, plain or encrypted, and admin calls with their JSON bodies, queries and
// scenario documents. Every request gets an answer with a status; none crashes the emulator.
//
// An input: one byte of flags, then "METHOD PATH\n" and the body. Flags: the body goes as the form
// field "data" (else raw), encrypted under the settings' key, with the SDK's agent header, with the
// admin token and a JSON content type, with the admin Host header.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/contract.h"
#include "emulator/emulator.h"
#include "emulator/emulator_settings.h"
#include "emulator/json_depth.h"
#include "fuzz/fuzz_support.h"
#include "sdk/crypto/crpyto.h"

using vesk::Crpyto;
using vesk::emulator::Emulator;
using vesk::emulator::EmulatorOptions;
using vesk::emulator::EmulatorSettings;
using Json = nlohmann::ordered_json;

namespace {

std::unique_ptr<Emulator> emulator;  // started once, answers every input
std::string host;

enum Flags : unsigned { kForm = 1, kEncrypt = 2, kAgent = 4, kToken = 8, kHost = 16 };

// A latency or a hang fault holds the answer back for real seconds (a hang for minutes): such
// documents are not sent, so that every input is answered at once.
bool HoldsAnswers(const Json& j) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items())
            if (key == "hang" || key == "latency_ms" || HoldsAnswers(value)) return true;
    } else if (j.is_array()) {
        for (const Json& value : j)
            if (HoldsAnswers(value)) return true;
    }
    return false;
}

Emulator::DirectAnswer Send(const std::string& method, const std::string& path, const std::string& body,
                            unsigned flags) {
    Emulator::DirectRequest request;
    request.method = method;
    request.path = path;
    if (flags & kHost) request.headers.emplace_back("Host", host);
    if (flags & kToken) {
        request.headers.emplace_back("X-Emulator-Token", emulator->AdminToken());
        request.headers.emplace_back("Content-Type", "application/json");
    }
    if (flags & kAgent) request.headers.emplace_back("X-Vesk-Agent", vesk::emulator::SampleAgent("fuzz"));
    const std::string payload = (flags & kEncrypt) && !body.empty()
                                    ? Crpyto::TryEncrypt(body, pinwood_fuzz::FuzzPayloadKey()).text
                                    : body;
    if (flags & kForm) {
        request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=fuzz");
        request.formFields.emplace_back("data", payload);
    } else {
        if (!(flags & kToken)) request.headers.emplace_back("Content-Type", "text/plain");
        request.body = payload;
    }
    return emulator->AnswerDirectly(request);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The emulator logs every refusal on stderr: closed for the inputs (libFuzzer keeps its own).
    static std::vector<char*> args(*argv, *argv + *argc);
    static char quiet[] = "-close_fd_mask=2";
    args.insert(args.begin() + 1, quiet);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();

    std::string error;
    Json shipped = Json::parse(std::ifstream(EmulatorSettings::DefaultFile()), nullptr, false);
    if (!shipped.is_object()) pinwood_fuzz::Broken("no shipped settings", __FILE__, __LINE__);
    shipped["PayloadKey"] = pinwood_fuzz::FuzzPayloadKey();
    EmulatorOptions options;
    options.settings = EmulatorSettings::FromJson(shipped, &error);
    if (!options.settings) pinwood_fuzz::Broken(error.c_str(), __FILE__, __LINE__);
    options.port = 0;
    options.seed = 1;
    emulator = std::make_unique<Emulator>(options);
    if (!emulator->Start(&error)) pinwood_fuzz::Broken(error.c_str(), __FILE__, __LINE__);
    host = "127.0.0.1:" + std::to_string(emulator->Port());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    const std::string_view text = in.text;
    const size_t lineEnd = text.find('\n');
    const std::string_view line = text.substr(0, lineEnd);
    const std::string body(lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1));
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    const std::string method(line.substr(0, space));
    const std::string path(line.substr(space + 1));
    if (vesk::emulator::WithinJsonDepth(body) && HoldsAnswers(Json::parse(body, nullptr, false))) return 0;

    // Every input meets the emulator as it starts: the state of the one before is gone.
    const auto reset = Send("POST", "/_emulator/reset", "{}", kToken | kHost);
    PINWOOD_FUZZ_CHECK(reset.status == 200);
    const auto answer = Send(method, path, body, in.choice);
    PINWOOD_FUZZ_CHECK(answer.status >= 200 && answer.status < 600);
    return 0;
}
