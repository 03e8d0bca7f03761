#pragma once
// What the emulator takes from the SDK's settings file ("VeskSettings", the same JSON the SDK
// reads): the payload key, whether the SDK sends plain bodies (debug or development mode), and
// the path of each service base URL, which becomes that service's prefix on the emulator.
// "http://127.0.0.1:8787/analytics" serves the analytics service under "/analytics".

#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/services.h"

namespace vesk::emulator {

struct EmulatorSettings {
    /// The 32-character payload key. Never logged, never answered by the admin API.
    std::string payloadKey;
    /// The SDK sends plain JSON bodies (DebugMode or DevelopmentMode): accept them.
    bool plainBodies = false;
    /// Path prefix per service, in `kServices` order; empty when the setting is absent or empty.
    std::array<std::string, kServices.size()> prefixes;
    /// "TarnGameId": the game id that ends the SDK's agent header; empty when absent.
    std::string gameId;
    /// The port the service URLs name, when they agree on one (the emulator's default port).
    std::optional<int> port;
    /// The port of "TrackerAddress" ("host:port"), the tracker's default port; none without one.
    std::optional<int> trackerPort;

    /// Reads the settings object. Fails (with the reason) on a missing or wrong-length key, a URL
    /// that is not http://host[:port]/path, a prefix that two services share, or one that would
    /// shadow the admin API.
    static std::optional<EmulatorSettings> FromJson(const nlohmann::json& json, std::string* error);
    static std::optional<EmulatorSettings> Load(const std::string& file, std::string* error);

    /// The shipped settings resource: "VeskSettings.json" under the build's or the source tree's
    /// resources folder; empty when neither has it.
    static std::string DefaultFile();
};

/// Parts of an http URL; none when it is not "http://host[:port][/path]".
struct HttpUrl {
    std::string host;
    std::optional<int> port;
    std::string path;  ///< "" or starting with "/", without a trailing "/"
};
std::optional<HttpUrl> ParseHttpUrl(const std::string& url);

}  // namespace vesk::emulator
