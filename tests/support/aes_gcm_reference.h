#pragma once
// A second AES-256-GCM implementation to check the payload format against something other than
// itself: Python's cryptography package (Debian python3-cryptography). Requests and answers travel
// as JSON files in the test folder (never on the command line: they hold the key).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pinwood_test {

/// A Python interpreter that has the package (the Debian one first: a user's own python3 on PATH
/// may lack it); none when there is none.
std::optional<std::string> FindPythonWithCryptography();

/// Runs every item ({"op": "decrypt", "data": base64} or {"op": "encrypt", "text": ...}) under
/// the key; each answer is {"text"}, {"data"} or {"error": exception name}. None when Python could
/// not run. `name` keeps the files of parallel tests apart.
std::optional<nlohmann::json> RunReferenceAesGcm(const std::string& python, const std::string& key,
                                                 const nlohmann::json& items, const std::string& name);

}  // namespace pinwood_test
