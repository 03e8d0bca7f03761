#pragma once
// The engine demo: a board of wooden pieces that turn toward their places, driven by scripted
// touches, routines on scaled and real time, and the preference store. It stands in for the
// game until the gameplay lands, and shows the engine layer working end to end.

#include <string>

namespace demo {

struct DemoReport {
    int pieces = 0;
    int settled = 0;
    int touches = 0;
    int routineSteps = 0;
    int launches = 0;
    long long frames = 0;
    double scaledSeconds = 0;
    double realSeconds = 0;
    float pulseScale = 1;
};

/// Register the demo scene at index 0 in the current runtime.
void RegisterDemoScene();
/// What the demo saw so far.
const DemoReport& Report();

}  // namespace demo
