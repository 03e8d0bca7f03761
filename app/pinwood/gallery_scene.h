#pragma once
// The UI gallery: one screen built from the layout "UI/Gallery" that shows the toolkit and the
// game's UI framework working together: a three-page picture pager with page dots, a pulsing
// shiny button, filled images (a puzzle piece and a progress bar), Chinese captions, and a
// settings button that opens a second screen which its close buttons shut again.
//
// In a window it is played with the mouse or a touch screen. Headless (or with scripted set) it
// drives itself with scripted touches: swipe to page 2, swipe to page 3, open the settings,
// close them; and writes a screenshot after each step.

#include <string>
#include <vector>

namespace gallery {

struct GalleryOptions {
    /// Drive it with scripted touches; by default when the graphics run headless.
    enum class Script { Auto, On, Off } script = Script::Auto;
    /// Where the scripted run writes its screenshots (created when missing).
    std::string screenshotDir = "screenshots";
};

struct GalleryReport {
    std::vector<int> pagesSeen;            ///< the pager's page after each scripted swipe
    bool secondScreenOpened = false;       ///< it was shown after the settings tap
    bool secondScreenClosed = false;       ///< and hidden after the close tap
    bool shinyPulsing = false;             ///< the offer button was animating
    std::vector<std::string> screenshots;  ///< files asked for, in order
    bool scriptDone = false;
};

/// Register the gallery scene at this index in the current runtime.
void RegisterGalleryScene(int index);
void RegisterGalleryScene(int index, const GalleryOptions& options);
/// What the scripted run saw so far.
const GalleryReport& GalleryResult();

}  // namespace gallery
