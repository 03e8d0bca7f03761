#pragma once
// Test support for the payload cipher: random keys, and a second AES-GCM implementation, Python's
// cryptography package (Debian python3-cryptography), so the payload format is checked against
// something other than itself.
// Requests and answers travel as JSON files in the test's temp folder (never on the command line).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace pinwood_test {

/// A fresh 32-character printable ASCII key per test: no key is ever written into the code.
inline std::string RandomPayloadKey() {
    std::random_device device;
    std::uniform_int_distribution<int> printable('!', '~');
    std::string key(32, ' ');
    for (char& c : key) c = static_cast<char>(printable(device));
    return key;
}

inline constexpr const char* kAesGcmScript = R"PY(
import base64, json, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
req = json.load(open(sys.argv[1], encoding="utf-8"))
gcm = AESGCM(req["key"].encode("utf-8"))
out = []
for item in req["items"]:
    try:
        if item["op"] == "decrypt":
            raw = base64.b64decode(item["data"], validate=True)
            # 12-byte nonce first; AESGCM takes cipher text with the 16-byte tag appended.
            out.append({"text": gcm.decrypt(raw[:12], raw[12:], None).decode("utf-8")})
        else:
            nonce = os.urandom(12)
            sealed = gcm.encrypt(nonce, item["text"].encode("utf-8"), None)
            out.append({"data": base64.b64encode(nonce + sealed).decode("ascii")})
    except Exception as e:
        out.append({"error": type(e).__name__})
json.dump(out, open(sys.argv[2], "w", encoding="utf-8"))
)PY";

inline std::filesystem::path TestTmpDir() {
    const char* env = std::getenv("PINWOOD_TEST_TMP");
    std::filesystem::path dir = env && *env ? env : std::filesystem::temp_directory_path() / "pinwood-test";
    std::filesystem::create_directories(dir);
    return dir;
}

/// The Debian interpreter first: a user's own python3 on PATH may lack the package.
inline std::optional<std::string> FindPythonWithCryptography() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(python) +
                                  " -c 'from cryptography.hazmat.primitives.ciphers.aead import AESGCM'"
                                  " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return std::string(python);
    }
    return std::nullopt;
}

/// Runs every item ({"op": "decrypt", "data": base64} or {"op": "encrypt", "text": ...}) under the key;
/// each answer is {"text"}, {"data"} or {"error": exception name}. None when Python could not run.
inline std::optional<nlohmann::json> RunIndependentAesGcm(const std::string& python, const std::string& key,
                                                          const nlohmann::json& items,
                                                          const std::string& name) {
    const std::filesystem::path dir = TestTmpDir();
    const std::filesystem::path script = dir / (name + "_aesgcm.py");
    const std::filesystem::path in = dir / (name + "_in.json");
    const std::filesystem::path out = dir / (name + "_out.json");
    std::ofstream(script) << kAesGcmScript;
    std::ofstream(in) << nlohmann::json{{"key", key}, {"items", items}}.dump();
    std::filesystem::remove(out);
    const std::string command = python + " " + script.string() + " " + in.string() + " " + out.string();
    const int rc = std::system(command.c_str());
    std::filesystem::remove(in);  // it holds the key
    if (rc != 0) return std::nullopt;
    std::ifstream answer(out);
    std::stringstream text;
    text << answer.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

}  // namespace pinwood_test
