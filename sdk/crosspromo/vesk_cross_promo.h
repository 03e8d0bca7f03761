#pragma once
// VeskCrossPromo: advertises the publisher's other games. Init asks the cross-promotion service
// for its list, skips the games installed on this device, takes the first one left, stores it and
// downloads its video into the cache folder (<persistent data>/VeskCrossVideos). The choice and
// its video are kept for 60 days: until then later starts make no request. The panel
// (CrossPromotionPanel) plays the cached video.
//
//   VeskCrossPromo* promo = VeskCrossPromo::Instance();
//   promo->OnCrossPromotionReady = [] { ... };
//   promo->Init(advertisingId);
//
// The game id and the address's extension come from the server: they name the cached file only
// through CacheFileName, which keeps them inside the cache folder. A download that is not a video
// the player can decode is deleted and logged, and not fetched again in this run.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/core/auto_scene_singleton.h"
#include "sdk/crosspromo/cross_promo_records.h"
#include "sdk/wire/request_records.h"

namespace vesk {

class VeskCrossPromo : public AutoSceneSingleton<VeskCrossPromo> {
  public:
    /// How long a cached video is used without asking again: 60 days.
    static constexpr int64_t kCacheMillis = 5184000000;
    /// The cache folder's name under the persistent data directory.
    static constexpr const char* kFolderName = "VeskCrossVideos";
    /// Longest cached file name (the id's part; the extension adds at most 9).
    static constexpr size_t kMaxIdLength = 64;
    static constexpr size_t kMaxExtensionLength = 8;

    /// Invoked when a promotion video is ready to be shown.
    std::function<void()> OnCrossPromotionReady;

    void Init(const std::string& userAdvertisingId);
    bool IsReady() const { return _videoInCache; }
    const std::optional<GetCrossPromotionResponse>& Game() const { return _promoGame; }
    const std::string& BasePath() const { return _basePath; }
    /// When the video was cached, Unix milliseconds (0 when none is).
    int64_t LastCacheTime() const { return _lastCacheTime; }
    /// Deletes the chosen game's cached video and both stored keys.
    void DeleteLocalData();

    /// The cached video of `game`: BasePath() joined with CacheFileName.
    std::string VideoPath(const GetCrossPromotionResponse& game) const;
    /// A plain file name from a server's game id and video address: the id with every character
    /// but letters, digits, '-' and '_' made '_' (so no separators, dots or "..") and cut to
    /// kMaxIdLength ("video" when empty), then the address's extension (dot included) when it is
    /// letters and digits only, at most kMaxExtensionLength of them.
    static std::string CacheFileName(const std::string& gameId, const std::string& url);

    void Awake() override;

    /// The answer of the list request (the request runner's callbacks; tests call them too).
    void OnGetCrossPromotionSuccess(const CrossPromotionList& games);
    void OnGetCrossPromotionError(const RequestError& error);

  private:
    void RestoreCache();
    void OnDownloaded(const std::string& bytes);
    void OnDownloadError();

    bool _videoInCache = false;
    int64_t _lastCacheTime = 0;
    std::optional<GetCrossPromotionResponse> _promoGame;
    std::string _basePath;
};

/// The configuration's cross-promotion start: when a CrossPromotionPanel is in the scene, Init
/// with the analytics user's advertising id (empty when there is none).
void StartCrossPromotion();

}  // namespace vesk
