#pragma once
// An emulator on a free port with a random key and its own data folder, and a client for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "emulator/emulator.h"
#include "emulator/service_client.h"
#include "sdk/crypto/crypto_test_support.h"

namespace pinwood_test {

using Json = nlohmann::ordered_json;

/// Settings as the SDK ships them, with this test's key; the port is the test's own (0).
inline Json EmulatorSettingsJson(const std::string& key) {
    return Json{
        {"TarnGameId", "pinwood"},
        {"DebugMode", false},
        {"DevelopmentMode", false},
        {"ConsentServiceUrl", "http://127.0.0.1:8787/consent"},
        {"ConfigServiceUrl", "http://127.0.0.1:8787/config"},
        {"AnalyticsServiceUrl", "http://127.0.0.1:8787/analytics"},
        {"IdentityServiceUrl", "http://127.0.0.1:8787/identity"},
        {"CrossPromoServiceUrl", "http://127.0.0.1:8787/crosspromo"},
        {"PredictionServiceUrl", "http://127.0.0.1:8787/prediction"},
        {"GAServiceUrl", "http://127.0.0.1:8787/ga"},
        {"RemoteConfigServiceUrl", "http://127.0.0.1:8787/remote-config"},
        {"PayloadKey", key},
    };
}

/// A fresh folder under the test temp dir.
inline std::filesystem::path FreshDir(const std::string& name) {
    std::random_device device;
    const std::filesystem::path dir = TestTmpDir() / (name + "-" + std::to_string(device()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class EmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        key_ = RandomPayloadKey();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = FreshDir(std::string("emulator-") + info->name());
        options_.port = 0;
        options_.dataDir = (dir_ / "data").string();
        options_.seed = 7;
    }
    void TearDown() override {
        if (emulator_) emulator_->Stop();
    }

    /// Starts (or restarts) with the current options; settings from `settings` (default: shipped-like).
    void Start(const Json& settings = nullptr) {
        if (emulator_) emulator_->Stop();
        std::string error;
        auto parsed = vesk::emulator::EmulatorSettings::FromJson(
            settings.is_null() ? EmulatorSettingsJson(key_) : settings, &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        options_.settings = parsed;
        emulator_ = std::make_unique<vesk::emulator::Emulator>(options_);
        ASSERT_TRUE(emulator_->Start(&error)) << error;
        client_ = std::make_unique<vesk::emulator::ServiceClient>(emulator_->BaseUrl(), key_);
    }

    /// The admin API's answer, asserted to exist.
    Json Admin(const std::string& method, const std::string& path, const Json& body = nullptr) {
        auto answer = client_->Admin(method, "/_emulator/" + path, body);
        EXPECT_TRUE(answer.has_value()) << method << " " << path;
        return answer.value_or(Json());
    }

    std::string key_;
    std::filesystem::path dir_;
    vesk::emulator::EmulatorOptions options_;
    std::unique_ptr<vesk::emulator::Emulator> emulator_;
    std::unique_ptr<vesk::emulator::ServiceClient> client_;
};

}  // namespace pinwood_test
