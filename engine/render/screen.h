#pragma once
// Screen facts as game and UI code read them: the size of what is drawn on, in pixels, and its
// density. A window keeps them current (resizes included); headless runs set them.

namespace engine::Screen {

/// Drawable width in pixels (540 until a window or a headless target says otherwise).
int Width();
/// Drawable height in pixels (960 by default: a portrait phone).
int Height();
/// Dots per inch; UI code scales drag thresholds and the like by it.
float Dpi();

/// Ask for a new drawable size. With a live graphics context it resizes the window or the
/// headless target at once; otherwise the values are just kept.
void SetResolution(int width, int height);
void SetDpi(float dpi);

/// Used by the graphics layer to report what the window really is; not for game code.
void ReportSize(int width, int height);

}  // namespace engine::Screen
