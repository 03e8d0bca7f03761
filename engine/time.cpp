/*
 * Supplies the system clock and the free functions through which game code reads and sets frame
 * time. No state is kept here: each Time call looks up the current runtime and works on its
 * TimeState, so a runtime must exist first.
 */
#include "engine/time.h"

#include <chrono>

#include "engine/runtime.h"

namespace engine {

double SystemClock::Now() const {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between readings mean anything;
    // RealtimeSinceStartup subtracts startClock for that reason.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace Time {
float DeltaTime() {
    return Runtime::Get().TimeData().deltaTime;
}
float UnscaledDeltaTime() {
    return Runtime::Get().TimeData().unscaledDeltaTime;
}
double TimeSinceStart() {
    return Runtime::Get().TimeData().time;
}
double UnscaledTime() {
    return Runtime::Get().TimeData().unscaledTime;
}
double RealtimeSinceStartup() {
    Runtime& rt = Runtime::Get();
    return rt.GetClock().Now() - rt.TimeData().startClock;
}
float TimeScale() {
    return Runtime::Get().TimeData().timeScale;
}
void SetTimeScale(float scale) {
    // Negative scales become 0, so -0.5 stops scaled time instead of reversing it.
    Runtime::Get().TimeData().timeScale = scale < 0 ? 0 : scale;
}
int64_t FrameCount() {
    return Runtime::Get().TimeData().frameCount;
}
int TargetFrameRate() {
    return Runtime::Get().TimeData().targetFrameRate;
}
void SetTargetFrameRate(int fps) {
    Runtime::Get().TimeData().targetFrameRate = fps;
}
float FixedDeltaTime() {
    return Runtime::Get().TimeData().fixedDeltaTime;
}
void SetFixedDeltaTime(float seconds) {
    // Zero or negative steps are ignored and the previous step stays.
    if (seconds > 0) Runtime::Get().TimeData().fixedDeltaTime = seconds;
}
}  // namespace Time

}  // namespace engine
