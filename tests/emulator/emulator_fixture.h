#pragma once
// The emulator's own tests: each test starts the vesk-emulator executable (tests/support) with a
// fresh random payload key and a folder of its own, and talks to it with the emulator's client.
// It runs strict, as for the SDK's tests: requests keep to the contract (Sample, Event) unless a
// test is about the ones that do not.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "emulator/contract.h"
#include "emulator/emulator_settings.h"
#include "emulator/service_client.h"
#include "tests/support/emulator_process.h"
#include "tests/support/payload_key.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

using Json = nlohmann::ordered_json;

class EmulatorTest : public ::testing::Test {
  public:
    /// A request record of `endpoint` that keeps to its contract.
    static Json Sample(const std::string& endpoint) { return vesk::emulator::SampleRecord(endpoint); }
    /// The sample record of the endpoint served at `path` on the shipped prefixes ("/config/v1");
    /// an empty object where the endpoint's record is not checked.
    static Json SampleAt(const std::string& path) {
        std::string error;
        const auto settings =
            vesk::emulator::EmulatorSettings::FromJson(EmulatorSettingsJson(RandomPayloadKey()), &error);
        if (!settings) return nullptr;
        for (const vesk::emulator::Route& route : vesk::emulator::BuildRoutes(settings->prefixes)) {
            if (route.path != path) continue;
            const Json sample = Sample(route.endpoint);
            return sample.is_null() ? Json::object() : sample;
        }
        return nullptr;
    }
    /// An analytics event that keeps to the contract: its id and type, `members` over the rest.
    static Json SampleEvent(const std::string& id, const std::string& type = "probe",
                            const Json& members = Json::object()) {
        Json event = Sample("Analytics");
        event["event_id"] = id;
        event["event_type"] = type;
        for (const auto& [key, value] : members.items()) event[key] = value;
        return event;
    }

  protected:
    void SetUp() override {
        key_ = RandomPayloadKey();
        dir_ = FreshDir("emulator_tests", CurrentTestName());
        launch_.folder = dir_;
        launch_.seed = 7;
    }

    /// Starts it, or starts it again over the same data, with `settings` (default: as shipped,
    /// with this test's key) and the launch options set in `launch_`.
    void Start(const Json& settings = nullptr) {
        emulator_.reset();
        launch_.settings = settings.is_null() ? EmulatorSettingsJson(key_) : settings;
        emulator_ = std::make_unique<EmulatorProcess>(launch_);
        ASSERT_TRUE(emulator_->Ok()) << emulator_->Why();
        client_ = std::make_unique<vesk::emulator::ServiceClient>(emulator_->BaseUrl(), key_);
        client_->SetAdminToken(emulator_->AdminToken());
    }

    /// The admin API's answer, asserted to exist.
    Json Admin(const std::string& method, const std::string& path, const Json& body = nullptr) {
        auto answer = client_->Admin(method, "/_emulator/" + path, body);
        EXPECT_TRUE(answer.has_value()) << method << " " << path;
        return answer.value_or(Json());
    }

    /// The admin API's list at `path` once it holds `count` entries (what it holds when the hang
    /// guard runs out). For what the emulator records only after it has answered: a request its
    /// HTTP library refused before any handler saw it is logged once the refusal is sent.
    Json AdminListOnce(const std::string& path, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        Json list = Admin("GET", path);
        while (list.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            list = Admin("GET", path);
        }
        return list;
    }

    std::string key_;
    std::filesystem::path dir_;
    EmulatorLaunch launch_;
    std::unique_ptr<EmulatorProcess> emulator_;
    std::unique_ptr<vesk::emulator::ServiceClient> client_;
};

}  // namespace pinwood_test
