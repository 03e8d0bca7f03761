#pragma once
// Stand-in for the SDK's ads facade (VeskAds, in sdk/ads once it exists): interstitial requests
// are logged and counted; onComplete is never called, as the game ignores it anyway.

#include <functional>

namespace pinwood {

class VeskAds {
  public:
    static VeskAds& Instance();
    void ShowInterstitial(const std::function<void()>& onComplete, bool ignoreConditions);
    int InterstitialRequests = 0;
};

}  // namespace pinwood
