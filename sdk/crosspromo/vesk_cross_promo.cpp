/*
 * Picks a game to promote, keeps its video on disk and signals when it can be played. Awake sets
 * up the folder and restores an earlier choice, so it has to run before Init. Init either signals
 * at once for a cached video or requests a list, from which the first game not installed is taken
 * and its video downloaded, checked and time-stamped. The game, cache time and in-cache flag in
 * memory go with two storage keys and one file; DeleteLocalData removes the stored side, and its
 * callers adjust the members.
 */
#include "sdk/crosspromo/vesk_cross_promo.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/application.h"
#include "engine/object.h"
#include "platform/url_opener.h"
#include "platform/video_player.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/text.h"
#include "sdk/core/version.h"
#include "sdk/crosspromo/cross_promotion_panel.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Plain ASCII ranges keep the result independent of the locale and reject bytes above 127, which
// may be negative as char.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

/// The extension of the address's last path segment, dot included; the query and fragment
/// don't count.
std::string UrlExtension(const std::string& url) {
    // The query is cut first because it may hold dots and slashes of its own: "/v/clip.mp4?s=1.2"
    // gives ".mp4".
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (const size_t scheme = path.find("://"); scheme != std::string::npos) {
        // The host is dropped, so an address without a path has no extension instead of one taken
        // from its domain name.
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const std::string segment = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = segment.rfind('.');
    return dot == std::string::npos ? std::string() : segment.substr(dot);
}

int64_t ParseMillis(const std::string& text) {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    // stoll stops at the first character that isn't a digit, so "12ab" would pass as 12; used is
    // then 2 against a size of 4, and this throws. Empty or out-of-range text throws in stoll
    // itself.
    if (used != text.size()) throw std::invalid_argument("cache time is not a whole number: " + text);
    return value;
}

}  // namespace

// Depends only on the id and the address, so the file is found again after a restart from the
// stored record alone.
std::string VeskCrossPromo::CacheFileName(const std::string& gameId, const std::string& url) {
    std::string name;
    for (char c : gameId) {
        if (name.size() == kMaxIdLength) break;
        // Dots and slashes are replaced too, so the id can't lead out of the cache folder: "../a"
        // becomes "___a".
        name += IsNameChar(c) ? c : '_';
    }
    if (name.empty()) name = "video";
    const std::string ext = UrlExtension(url);
    // The extra 1 is for the dot. A lone dot, an extension that is too long or one with other
    // characters is left off, and the name is used without it.
    bool plain = ext.size() > 1 && ext.size() <= kMaxExtensionLength + 1;
    for (size_t i = 1; plain && i < ext.size(); ++i) plain = IsAlnum(ext[i]);
    return plain ? name + ext : name;
}

std::string VeskCrossPromo::VideoPath(const GetCrossPromotionResponse& game) const {
    return (fs::path(_basePath) / CacheFileName(game.GameId, game.Url)).string();
}

void VeskCrossPromo::Awake() {
    AutoSceneSingleton::Awake();
    // A duplicate leaves before it touches the folder or the stored data.
    if (NullableInstance() != this) return;
    engine::DontDestroyOnLoad(gameObject());
    _basePath = (fs::path(engine::Application::PersistentDataPath()) / kFolderName).string();
    // With an error_code, failure is logged instead of thrown, and a folder that already exists is
    // no error.
    std::error_code ec;
    fs::create_directories(_basePath, ec);
    if (ec) Log::Instance().Error("Cannot create " + _basePath + ": " + ec.message(), "Awake");
    RestoreCache();
}

void VeskCrossPromo::RestoreCache() {
    EngineStorage& storage = EngineStorage::Instance();
    if (!storage.HasKey(Constants::CrossPromotionData)) return;
    try {
        _promoGame =
            Json::parse(storage.GetString(Constants::CrossPromotionData)).get<GetCrossPromotionResponse>();
        _lastCacheTime = ParseMillis(storage.GetString(Constants::CrossPromotionCacheTime));
        // The record is stored before its download finishes, so it doesn't prove that the file
        // exists; the disk decides.
        _videoInCache = fs::is_regular_file(VideoPath(*_promoGame));
        Log::Instance().Debug(
            Format("Found cached cross promo video: {0} at {1}", _promoGame->GameId, _lastCacheTime),
            "Awake");
        // An age of exactly kCacheMillis still counts as fresh. If the record is fresh but the
        // file is gone, the flag stays false and Init requests a new list.
        if (UnixMillis() - _lastCacheTime <= kCacheMillis) {
            Log::Instance().Debug("No requests will be made: cached Cross Promo video is ready to be played.",
                                  "Awake");
            return;
        }
        Log::Instance().Debug("Cache expired for cross promo, will be requesting a new one if necessary",
                              "Awake");
        // Has to come before the reset, since the file's path is worked out from _promoGame.
        DeleteLocalData();
        _videoInCache = false;
        _promoGame.reset();
    } catch (const std::exception& e) {
        // Unreadable stored data counts as no cache: the members go back to blank, and Init will
        // make a request.
        Log::Instance().Exception(e, "Awake");
        _videoInCache = false;
        _promoGame.reset();
        _lastCacheTime = 0;
    }
}

void VeskCrossPromo::Init(const std::string& userAdvertisingId) {
    Log::Instance().Debug("Initializing Cross Promotion..", "Init");
    // The callback runs inside this call, so it has to be set before Init for a cached video to be
    // announced.
    if (_videoInCache) {
        if (OnCrossPromotionReady) OnCrossPromotionReady();
        return;
    }
    GetCrossPromotionRequest request;
    request.UserAdvertisingId = userAdvertisingId;
    request.BundleId = DeviceDataUtil::BundleId();
    request.Locale = DeviceUtils::GetLocale();
    request.OperatingSystem = "android";
    request.AppVersion = DeviceDataUtil::AppVersion();
    request.SdkVersion = Version::Number;
    request.DeviceId = DeviceDataUtil::DeviceId();
    request.Version = "v1";
    request.TarnId = DeviceDataUtil::GameId();
    // The answer may arrive after this object is gone, so the handlers hold a Ref and do nothing
    // once it is null.
    engine::Ref<VeskCrossPromo> self(this);
    RequestRunner::Post<CrossPromotionList>(
        RequestType::CrossPromo, request, false,
        [self](const CrossPromotionList& games) {
            if (VeskCrossPromo* p = self.Get()) p->OnGetCrossPromotionSuccess(games);
        },
        [self](const RequestError& error) {
            if (VeskCrossPromo* p = self.Get()) p->OnGetCrossPromotionError(error);
        });
}

void VeskCrossPromo::OnGetCrossPromotionError(const RequestError& /*error*/) {
    Log::Instance().Debug("Cross Promotion returned error!", "OnGetCrossPromotionError");
    DeleteLocalData();
}

void VeskCrossPromo::OnGetCrossPromotionSuccess(const CrossPromotionList& games) {
    Log::Instance().Info(Format("Got {0} Cross Promotion ads:", games.size()), "OnGetCrossPromotionSuccess");
    const GetCrossPromotionResponse* chosen = nullptr;
    // The list comes best first, so the first game not installed wins: with A installed, the list
    // A, B, C gives B. The loop still runs to the end, which logs the installed games further
    // down.
    for (const GetCrossPromotionResponse& game : games) {
        if (DeviceUtils::IsTarnAppInstalled(game.AndroidBundleId)) {
            Log::Instance().Debug(
                "Skipping installed app " + game.GameName + " (" + game.AndroidBundleId + ")",
                "OnGetCrossPromotionSuccess");
            continue;
        }
        if (!chosen) chosen = &game;
    }
    if (!chosen) {
        Log::Instance().Warn(
            "Tried to show cross promo, but either there are no adverts or this device has all of them "
            "installed.",
            "OnGetCrossPromotionSuccess");
        // Reached with an empty list as well as when all the games are installed. The deletion
        // needs _promoGame, so the reset follows it.
        DeleteLocalData();
        _promoGame.reset();
        _videoInCache = false;
        return;
    }
    Log::Instance().Debug(
        "Setting current cross promo game to " + chosen->GameName + " (" + chosen->GameId + ")",
        "OnGetCrossPromotionSuccess");
    // A previous choice's video goes first: its file may have another name.
    if (_promoGame) DeleteLocalData();
    // Copied because chosen points into the answer's list, while the download's callbacks run
    // later and need the game. The flag stays false until the file has been written and checked.
    _promoGame = *chosen;
    _videoInCache = false;
    EngineStorage::Instance().SetString(Constants::CrossPromotionData, Json(*_promoGame).dump());
    // Only a web address is fetched: a "file://" one would copy a local file into the cache.
    if (!platform::IsOpenableUrl(_promoGame->Url, platform::UrlSchemes::Web)) {
        Log::Instance().Error("Cross promo video address is not http(s): " + _promoGame->Url,
                              "OnGetCrossPromotionSuccess");
        return OnDownloadError();
    }
    RequestRunner* runner = RequestRunner::Instance();
    if (!runner) return OnDownloadError();
    engine::Ref<VeskCrossPromo> self(this);
    runner->Download(
        _promoGame->Url,
        [self](const std::string& bytes) {
            if (VeskCrossPromo* p = self.Get()) p->OnDownloaded(bytes);
        },
        [self] {
            if (VeskCrossPromo* p = self.Get()) p->OnDownloadError();
        });
}

void VeskCrossPromo::OnDownloaded(const std::string& bytes) {
    // The choice may have been dropped during the download, and without it there is no file name
    // for the bytes.
    if (!_promoGame) return;
    Log::Instance().Info("Download success!", "OnDownloaded");
    const std::string path = VideoPath(*_promoGame);
    try {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot write " + path);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closing writes out what is still buffered, so an error such as a full disk may show
            // only now; hence the second test. It also completes the file before the decoder check
            // reads it.
            out.close();
            if (!out) throw std::runtime_error("cannot write " + path);
        }
        // A file the player can't decode would fail at every start until it expired.
        if (std::string why; !platform::IsDecodableVideo(path, &why)) {
            Log::Instance().Error(
                "Downloaded cross promo video is not a playable video (" + why + "): deleted " + path,
                "OnDownloaded");
            DeleteLocalData();
            _promoGame.reset();
            _videoInCache = false;
            return;
        }
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "OnDownloaded");
        // A failed write may leave part of a file, which this removes along with the stored
        // record.
        return OnDownloadError();
    }
    // Set only after the decoder check and before the callback, so a handler that calls Show
    // straight away finds the finished state. The time is stored as decimal text, the form
    // ParseMillis reads back.
    _videoInCache = true;
    _lastCacheTime = UnixMillis();
    EngineStorage::Instance().SetString(Constants::CrossPromotionCacheTime, ToText(_lastCacheTime));
    if (OnCrossPromotionReady) OnCrossPromotionReady();
}

// The common end for a refused address, a missing runner, a failed download and a failed write.
void VeskCrossPromo::OnDownloadError() {
    Log::Instance().Warn("Error downloading cross promo video", "OnError");
    DeleteLocalData();
    _videoInCache = false;
}

// Call it while _promoGame is still set, because the file's path comes from it. The members are
// left for the caller to change.
void VeskCrossPromo::DeleteLocalData() {
    try {
        if (!_promoGame) throw std::runtime_error("no cross promo game to delete");
        std::error_code ec;
        // Removing a file that doesn't exist is not an error here, so a download that never wrote
        // one passes quietly.
        fs::remove(VideoPath(*_promoGame), ec);
        if (ec) throw std::runtime_error("cannot delete " + VideoPath(*_promoGame) + ": " + ec.message());
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "DeleteLocalData");
    }
    // Outside the try block, so the keys go even when the file couldn't be removed, and the next
    // start won't restore this game.
    EngineStorage& storage = EngineStorage::Instance();
    storage.Delete(Constants::CrossPromotionData);
    storage.Delete(Constants::CrossPromotionCacheTime);
}

void StartCrossPromotion() {
    // Without a panel nothing could play the video, so no request or download is made.
    if (!CrossPromotionPanel::NullableInstance()) {
        Log::Instance().Debug("No cross promotion panel in the scene", "StartCrossPromotion");
        return;
    }
    // Stays empty when analytics, its user data or the identifier is missing; Init still runs and
    // sends the empty text.
    std::string idfa;
    if (analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance())
        if (const analytics::UserData* user = a->UserData(); user && user->AdvertisingIdentifier)
            idfa = *user->AdvertisingIdentifier;
    if (VeskCrossPromo* promo = VeskCrossPromo::Instance()) promo->Init(idfa);
}

}  // namespace vesk
