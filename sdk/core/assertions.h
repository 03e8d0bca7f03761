#pragma once
// The assertion utility SDK behaviours report to: a failed check is logged as an error and kept
// in a short list that the debug panel shows. Nothing throws or stops: the SDK goes on, as a
// shipped game must. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
}

namespace vesk {

struct AssertionFailure {
    std::string message;  ///< what failed, as the caller phrased it
    std::string context;  ///< name of the object the check ran on; empty when none
    bool editorOnly;      ///< raised by an editor-time check
    int64_t frame;        ///< engine frame count when it failed (0 with no runtime)
};

class AssertionUtility {
  public:
    /// Record and log when `condition` is false. Editor-time checks run only while editor checks
    /// are on (development builds, or when the debug panel turns them on).
    static void Check(bool condition, std::string_view message, const engine::Object* context,
                      bool editorOnly = false);

    /// Failures so far, oldest first; at most kMaxKept (older ones are dropped).
    static std::vector<AssertionFailure> Failures();
    static void ClearFailures();
    static constexpr size_t kMaxKept = 100;

    static bool EditorChecksEnabled();
    static void SetEditorChecksEnabled(bool enabled);
};

}  // namespace vesk
