#pragma once
// A video player for local files: point it at "file://PATH", prepare it (the file is opened and
// its first picture decoded), play, and move it on by the frame's time; the current picture is
// 8-bit RGBA rows, top row first, for a texture. Playback loops. It reports the start of playback
// and any error (a missing file, a file that is not a video it can decode) through its two
// notifications, from inside the call that found them. The desktop implementation is
// DesktopVideoPlayer (platform/desktop_video_player.h, FFmpeg's libraries); tests install a
// factory of RecordingVideoPlayer (fakes.h).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  ///< width * height * 4 bytes
    int64_t number = -1;        ///< counts the pictures shown since Prepare; -1 before the first
    double seconds = 0;         ///< its time in the video
};

class VideoPlayer {
  public:
    virtual ~VideoPlayer() = default;
    /// The source: "file://" followed by a local path. Takes effect at the next Prepare.
    virtual void SetUrl(const std::string& url) = 0;
    /// Opens the source and decodes its first picture; an error notification when it can't.
    virtual void Prepare() = 0;
    virtual bool IsPrepared() const = 0;
    /// Starts (or resumes) playback of a prepared video; the started notification follows.
    virtual void Play() = 0;
    /// Stops playback and closes the source; it must be prepared again.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    /// Moves playback on by `seconds`, decoding the pictures that fall due.
    virtual void Advance(double seconds) = 0;
    /// The picture to show (empty before the first).
    virtual const VideoFrame& Frame() const = 0;

    std::function<void()> Started;
    std::function<void(const std::string& message)> Error;
};

/// A new player from the installed factory (a DesktopVideoPlayer unless replaced).
std::unique_ptr<VideoPlayer> CreateVideoPlayer();
/// Replace the factory; null goes back to the desktop player.
void InstallVideoPlayerFactory(std::function<std::unique_ptr<VideoPlayer>()> factory);

/// Whether `path` is a video file the desktop player can decode a picture of; `why` (when given)
/// says why not.
bool IsDecodableVideo(const std::string& path, std::string* why = nullptr);

}  // namespace platform
