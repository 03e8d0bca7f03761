#pragma once
// The desktop video player: FFmpeg's demuxers and decoders (libavformat, libavcodec) read the
// file, libswscale turns each picture into RGBA. Decoding runs in the calling thread, one picture
// ahead of the one shown.

#include <memory>
#include <string>

#include "platform/video_player.h"

namespace platform {

class DesktopVideoPlayer final : public VideoPlayer {
  public:
    DesktopVideoPlayer();
    ~DesktopVideoPlayer() override;

    void SetUrl(const std::string& url) override;
    void Prepare() override;
    bool IsPrepared() const override { return prepared_; }
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override { return playing_; }
    void Advance(double seconds) override;
    const VideoFrame& Frame() const override { return shown_; }

    struct Decoder;

  private:
    void Fail(const std::string& message);

    std::string url_;
    std::unique_ptr<Decoder> decoder_;
    VideoFrame shown_;
    VideoFrame next_;
    bool hasNext_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    double position_ = 0;  ///< playback time in the current pass
    double loopOffset_ = 0;
};

}  // namespace platform
