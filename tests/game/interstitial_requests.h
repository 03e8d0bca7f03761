#pragma once
// Counts the interstitials the game asks the ads facade for while it lives: each request's first
// step is the facade's debug line, so the SDK logs at debug level meanwhile.

#include <string>

#include "engine/log.h"
#include "sdk/core/log.h"

namespace pinwood_test {

class InterstitialRequests {
  public:
    InterstitialRequests() : previous_(vesk::Log::Instance().GetLogLevel()) {
        vesk::Log::Instance().SetLogLevel(vesk::LogLevel::Debug);
    }
    ~InterstitialRequests() { vesk::Log::Instance().SetLogLevel(previous_); }
    InterstitialRequests(const InterstitialRequests&) = delete;
    InterstitialRequests& operator=(const InterstitialRequests&) = delete;

    int Count() const {
        int n = 0;
        for (const engine::LogLine& line : capture_.Lines())
            n += line.text.find("Trying to show interstitial...") != std::string::npos;
        return n;
    }
    void Clear() { capture_.Clear(); }

  private:
    vesk::LogLevel previous_;
    engine::LogCapture capture_;
};

}  // namespace pinwood_test
