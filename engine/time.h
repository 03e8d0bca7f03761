#pragma once
// Frame time as game code reads it, and the clocks the runtime can run on. Tests use a
// ManualClock and step exact frames, so a long wait costs no real time.

#include <cstdint>

namespace engine {

/// Source of real (unscaled) time in seconds, monotonic.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

/// The machine's steady clock.
class SystemClock final : public Clock {
  public:
    double Now() const override;
};

/// A clock that moves only when told to.
class ManualClock final : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 0.0;
};

/// Time of the current runtime's frame.
namespace Time {
/// Scaled seconds since the previous frame (0 while the time scale is 0).
float DeltaTime();
/// Real seconds since the previous frame, whatever the time scale.
float UnscaledDeltaTime();
/// Scaled seconds since start-up, as of this frame.
double TimeSinceStart();
/// Real seconds since start-up, as of this frame.
double UnscaledTime();
/// Real seconds since start-up, read from the clock now (moves within a frame).
double RealtimeSinceStartup();
float TimeScale();
void SetTimeScale(float scale);
/// Frames begun since start-up; the first frame is 1.
int64_t FrameCount();
int TargetFrameRate();
/// Frames per second the frame loop aims for; -1 means as fast as possible.
void SetTargetFrameRate(int fps);
float FixedDeltaTime();
void SetFixedDeltaTime(float seconds);
}  // namespace Time

}  // namespace engine
