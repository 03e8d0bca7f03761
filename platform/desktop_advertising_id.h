#pragma once
// The desktop's advertising identifier: a desktop has none, so it keeps its own, a random GUID
// made on the first request and kept in a file in the data directory (advertising_id.txt), so every
// later run answers the same id. Whether ad tracking is limited is a setting. Each request and its
// answer is one log line. The answer comes on the next frame (engine main-thread queue).
//
// A file that can't be read or written still answers: with a fresh id for this object's life
// (logged), so the start never stalls on it. A file holding anything but one GUID is replaced.
// Include this only where one is constructed; callers use platform/advertising_id.h.

#include <mutex>
#include <string>

#include "platform/advertising_id.h"

namespace platform {

struct DesktopAdvertisingIdSettings {
    /// The file that keeps the id; empty: advertising_id.txt in the running engine's data directory.
    std::string filePath;
    /// Answer "tracking disabled" (the user limited ad tracking).
    bool limitAdTracking = false;
};

class DesktopAdvertisingId final : public AdvertisingId {
  public:
    static constexpr const char* kFileName = "advertising_id.txt";

    explicit DesktopAdvertisingId(DesktopAdvertisingIdSettings settings = {});
    bool RequestAdvertisingIdentifierAsync(Answer answer) override;

    void SetLimitAdTracking(bool limit);
    /// The id kept in the file, made (and written) when there is none yet.
    std::string StoredId();

    /// Lower-case 8-4-4-4-12 hex, version 4, from a random source.
    static std::string RandomGuid();
    /// `text` is one GUID in that form (either case).
    static bool IsGuid(const std::string& text);

  private:
    std::string FilePath() const;

    std::mutex mutex_;
    DesktopAdvertisingIdSettings settings_;
    std::string fallbackId_;  // when the file can't be used
};

}  // namespace platform
