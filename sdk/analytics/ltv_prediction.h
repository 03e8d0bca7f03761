#pragma once
// LTVPrediction: the lifetime-value prediction and its conversion values. Not built yet: this
// placeholder gives the start-up chain and the pause relay the two calls they make, and each
// says in one debug line that the prediction is not there.

#include "sdk/core/auto_singleton.h"

namespace vesk::analytics {

class LTVPrediction : public AutoSingleton<LTVPrediction> {
  public:
    /// Placeholder: logs that lifetime-value prediction is not built yet.
    void Init();
    /// Placeholder: logs that lifetime-value prediction is not built yet.
    void TriggerOnPause();

    static constexpr const char* kNotBuiltYet = "Lifetime-value prediction is not built yet";

  private:
    friend class AutoSingleton<LTVPrediction>;
    LTVPrediction() = default;
};

}  // namespace vesk::analytics
