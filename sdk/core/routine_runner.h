#pragma once
// RoutineRunner: a resident scene object on which SDK code that is not itself a behaviour starts
// and stops timed routines (the ad units' retry back-off, for one). It survives scene loads.

#include "engine/routine.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk {

class RoutineRunner : public AutoSceneSingleton<RoutineRunner> {
  public:
    /// Start the routine on this object; it runs at once until its first wait.
    engine::RoutineHandle Begin(engine::Routine routine) { return StartRoutine(std::move(routine)); }
    /// Stop the routine; harmless when it already ended.
    void End(engine::RoutineHandle handle) { StopRoutine(handle); }

    void Awake() override;
};

}  // namespace vesk
