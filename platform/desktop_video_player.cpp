/*
 * Plays local video files by decoding them to RGBA pictures with FFmpeg, which is loaded at run
 * time. Prepare opens the file and decodes two pictures ahead of playback: shown_, the current
 * one, and next_, which waits for its time. Play only sets a flag; Advance moves the clock, swaps
 * in each picture that falls due and rewinds at the end, so the video loops. All decoding happens
 * inside the calls to Prepare and Advance, and a failure in either goes through Fail, which drops
 * the decoder and reports the message.
 */
#include "platform/desktop_video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::mutex& FactoryMutex() {
    // Guards Factory() in both functions that touch it.
    static std::mutex m;
    return m;
}
std::function<std::unique_ptr<VideoPlayer>()>& Factory() {
    static std::function<std::unique_ptr<VideoPlayer>()> f;
    return f;
}

// FFmpeg's libraries come with a hundred codec libraries of their own, which would cost every
// start (most runs play no video) about 17 MB of resident pages: they are loaded with the first
// video instead, and kept.
struct FfmpegApi {
    // decltype only reads the type from FFmpeg's header and makes no link-time reference. A new
    // function needs a pointer here and a Find call in the constructor.
    decltype(&::av_strerror) av_strerror = nullptr;
    decltype(&::av_log_set_level) av_log_set_level = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_guess_frame_rate) av_guess_frame_rate = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_seek_frame) av_seek_frame = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    std::string error;  ///< empty once every function was found

    FfmpegApi() {
        // The major versions come from the headers compiled against, since struct layouts can
        // differ between majors and this code reads struct fields directly. The order puts each
        // library after those it depends on.
        const std::string libraries[] = {
            "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
            "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
        };
        for (const std::string& name : libraries) {
            // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in
            // the middle of a video.
            void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                error = "FFmpeg's libraries can't be loaded: " + std::string(why ? why : name);
                // The pointers stay null after this, so code must see an empty error before it
                // calls through any of them.
                return;
            }
            handles_.push_back(handle);
        }
        Find(av_strerror, "av_strerror");
        Find(av_log_set_level, "av_log_set_level");
        Find(avformat_open_input, "avformat_open_input");
        Find(avformat_find_stream_info, "avformat_find_stream_info");
        Find(av_find_best_stream, "av_find_best_stream");
        Find(avcodec_alloc_context3, "avcodec_alloc_context3");
        Find(avcodec_parameters_to_context, "avcodec_parameters_to_context");
        Find(avcodec_open2, "avcodec_open2");
        Find(av_frame_alloc, "av_frame_alloc");
        Find(av_packet_alloc, "av_packet_alloc");
        Find(av_guess_frame_rate, "av_guess_frame_rate");
        Find(avcodec_receive_frame, "avcodec_receive_frame");
        Find(av_read_frame, "av_read_frame");
        Find(avcodec_send_packet, "avcodec_send_packet");
        Find(av_packet_unref, "av_packet_unref");
        Find(sws_getCachedContext, "sws_getCachedContext");
        Find(sws_scale, "sws_scale");
        Find(av_frame_unref, "av_frame_unref");
        Find(av_seek_frame, "av_seek_frame");
        Find(avcodec_flush_buffers, "avcodec_flush_buffers");
        Find(sws_freeContext, "sws_freeContext");
        Find(av_frame_free, "av_frame_free");
        Find(av_packet_free, "av_packet_free");
        Find(avcodec_free_context, "avcodec_free_context");
        Find(avformat_close_input, "avformat_close_input");
    }

  private:
    // Takes the first library that has the name. A missing one doesn't stop the search for the
    // others, and error keeps the first name that was missing.
    template <class F>
    void Find(F& out, const char* name) {
        for (void* handle : handles_)
            if (void* symbol = dlsym(handle, name)) {
                out = reinterpret_cast<F>(symbol);
                return;
            }
        if (error.empty()) error = std::string("FFmpeg's libraries lack ") + name;
    }
    std::vector<void*> handles_;
};

// The static is built once, on first use, even with several threads calling. A failed load is kept
// as well: later videos get the same error without another try.
const FfmpegApi& Ff() {
    static const FfmpegApi api;
    return api;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Ff().av_strerror(code, text, sizeof text);
    return text;
}

constexpr const char* kFileScheme = "file://";
/// Pictures larger than this on a side are refused: a promotional clip is small.
constexpr int kMaxSide = 4096;

}  // namespace

/// One open file: its demuxer, the video stream's decoder and the RGBA converter.
struct DesktopVideoPlayer::Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    double timeBase = 0;
    // One picture at 25 per second, 0.04 s, for files that give no usable rate.
    double frameSeconds = 1.0 / 25;
    bool flushed = false;  ///< the demuxer ran out and the decoder was told so

    ~Decoder() {
        if (!Ff().error.empty()) return;  // nothing was made
        // These calls accept null, so a decoder whose Open stopped halfway is freed in the same
        // way.
        Ff().sws_freeContext(scale);
        Ff().av_frame_free(&frame);
        Ff().av_packet_free(&packet);
        Ff().avcodec_free_context(&codec);
        Ff().avformat_close_input(&format);
    }

    /// Opens `path`; an empty text on success, else what went wrong.
    std::string Open(const std::string& path) {
        // The caller reports what fails; the libraries' own lines would only repeat it.
        if (!Ff().error.empty()) return Ff().error;
        // The log level belongs to the whole library, not to one file, so setting it once is
        // enough.
        static std::once_flag quiet;
        std::call_once(quiet, [] { Ff().av_log_set_level(AV_LOG_FATAL); });
        int rc = Ff().avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) return "cannot open " + path + ": " + AvError(rc);
        if ((rc = Ff().avformat_find_stream_info(format, nullptr)) < 0)
            return "no stream info: " + AvError(rc);
        const AVCodec* decoderCodec = nullptr;
        stream = Ff().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
        if (stream < 0 || !decoderCodec) return "no video stream";
        AVStream* s = format->streams[stream];
        // Refused before a decoder is set up for it. Convert checks again, because a stream can
        // change its size between pictures.
        if (s->codecpar->width <= 0 || s->codecpar->height <= 0 || s->codecpar->width > kMaxSide ||
            s->codecpar->height > kMaxSide)
            return "unsupported picture size";
        codec = Ff().avcodec_alloc_context3(decoderCodec);
        if (!codec) return "out of memory";
        if ((rc = Ff().avcodec_parameters_to_context(codec, s->codecpar)) < 0) return AvError(rc);
        if ((rc = Ff().avcodec_open2(codec, decoderCodec, nullptr)) < 0)
            return "cannot decode: " + AvError(rc);
        frame = Ff().av_frame_alloc();
        packet = Ff().av_packet_alloc();
        if (!frame || !packet) return "out of memory";
        timeBase = av_q2d(s->time_base);
        const AVRational rate = Ff().av_guess_frame_rate(format, s, nullptr);
        // The length of a picture is the inverse of the rate: 30000/1001 per second gives about
        // 0.0334 s.
        if (rate.num > 0 && rate.den > 0) frameSeconds = av_q2d(av_inv_q(rate));
        return {};
    }

    /// Decodes the next picture into `out`. False at the end of the stream (`error` empty) or on
    /// an error (`error` says which).
    bool Next(VideoFrame& out, double previousSeconds, std::string& error) {
        // Asks the decoder for a picture first and feeds it a packet only when it wants more,
        // since one packet may yield no picture or several.
        for (;;) {
            int rc = Ff().avcodec_receive_frame(codec, frame);
            if (rc == 0) return Convert(out, previousSeconds, error);
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) {
                error = "decoding failed: " + AvError(rc);
                return false;
            }
            if (flushed) return false;
            rc = Ff().av_read_frame(format, packet);
            if (rc < 0) {
                // Any failed read ends the stream. The null packet puts the decoder into draining,
                // so the pictures it still holds come out before AVERROR_EOF.
                flushed = true;
                Ff().avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams, such as sound, are dropped; rc then still holds the
            // successful read.
            if (packet->stream_index == stream) rc = Ff().avcodec_send_packet(codec, packet);
            Ff().av_packet_unref(packet);
            // A damaged packet is skipped and decoding goes on with the next one.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                error = "decoding failed: " + AvError(rc);
                return false;
            }
        }
    }

    bool Convert(VideoFrame& out, double previousSeconds, std::string& error) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            error = "unsupported picture size";
            return false;
        }
        // Reuses the converter while size and pixel format stay the same, and replaces it when
        // they change.
        scale = Ff().sws_getCachedContext(scale, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            error = "unsupported pixel format";
            return false;
        }
        out.width = w;
        out.height = h;
        // Rows are packed without padding, 4 bytes a pixel; the largest picture, 4096 by 4096,
        // takes 64 MiB.
        out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        Ff().sws_scale(scale, frame->data, frame->linesize, 0, h, dst, dstStride);
        // Timestamps count in time-base units: 180000 at 1/90000 is 2 s. A picture without one
        // follows the previous by one picture length, so 1.00 becomes 1.04 at 25 per second.
        const int64_t pts = frame->best_effort_timestamp;
        out.seconds =
            pts == AV_NOPTS_VALUE ? previousSeconds + frameSeconds : static_cast<double>(pts) * timeBase;
        Ff().av_frame_unref(frame);
        return true;
    }

    /// Back to the first picture; false when the file can't seek.
    bool Rewind() {
        if (Ff().av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // Drops pictures left from the old position and ends draining, without which the decoder
        // would take no more packets.
        Ff().avcodec_flush_buffers(codec);
        flushed = false;
        return true;
    }
};

DesktopVideoPlayer::DesktopVideoPlayer() = default;
DesktopVideoPlayer::~DesktopVideoPlayer() = default;

// Takes effect at the next Prepare; a video already open plays on.
void DesktopVideoPlayer::SetUrl(const std::string& url) {
    url_ = url;
}

// State is cleared before Error is called, so the handler sees a stopped player and may prepare
// another file. Callers return straight after it, as decoder_ is gone.
void DesktopVideoPlayer::Fail(const std::string& message) {
    decoder_.reset();
    prepared_ = false;
    playing_ = false;
    hasNext_ = false;
    if (Error) Error(message);
}

void DesktopVideoPlayer::Prepare() {
    decoder_.reset();
    prepared_ = playing_ = hasNext_ = false;
    shown_ = VideoFrame{};
    position_ = loopOffset_ = 0;
    if (url_.rfind(kFileScheme, 0) != 0) return Fail("not a local file: " + url_);
    auto decoder = std::make_unique<Decoder>();
    if (std::string why = decoder->Open(url_.substr(std::char_traits<char>::length(kFileScheme)));
        !why.empty())
        return Fail(why);
    std::string error;
    // Starting one picture length before zero puts a first picture without a timestamp at 0.
    if (!decoder->Next(shown_, -decoder->frameSeconds, error))
        return Fail(error.empty() ? "the video has no pictures" : error);
    shown_.number = 0;
    position_ = shown_.seconds;
    decoder_ = std::move(decoder);
    // A video of a single picture has no next one, and that is no error.
    hasNext_ = decoder_->Next(next_, shown_.seconds, error);
    if (!error.empty()) return Fail(error);
    prepared_ = true;
}

void DesktopVideoPlayer::Play() {
    if (!prepared_) return;
    const bool wasPlaying = playing_;
    playing_ = true;
    // Playing again while already playing doesn't report a second start.
    if (!wasPlaying && Started) Started();
}

// The last picture and position stay readable, but Play does nothing until Prepare has run again.
void DesktopVideoPlayer::Stop() {
    decoder_.reset();
    prepared_ = playing_ = hasNext_ = false;
}

void DesktopVideoPlayer::Advance(double seconds) {
    if (!playing_ || !decoder_ || seconds <= 0) return;
    position_ += seconds;
    bool rewound = false;  // once per call: a video that ends at once doesn't spin
    // Catches up through each picture that is due, so a long step may pass several: at 25 per
    // second, 0.1 s from the start ends on the picture at 0.08, number 2, with 0.12 waiting.
    for (;;) {
        if (!hasNext_) {
            if (rewound || !decoder_->Rewind()) return;
            rewound = true;
            // Times keep growing across loops: with the last picture at 9.96 and a length of 0.04,
            // the next round starts at 10.00, and the one after at 20.00.
            loopOffset_ = shown_.seconds + decoder_->frameSeconds;
            std::string error;
            hasNext_ = decoder_->Next(next_, -decoder_->frameSeconds, error);
            if (!error.empty()) return Fail(error);
            if (!hasNext_) return;
            next_.seconds += loopOffset_;
        }
        if (next_.seconds > position_) return;
        // Read before the swap, which would bring in next_'s number. Swapping also passes the old
        // pixel buffer on to be filled again.
        const int64_t number = shown_.number + 1;
        std::swap(shown_, next_);
        shown_.number = number;
        std::string error;
        // The decoder counts in the file's own time, so the loop offset comes off here and goes
        // back on below.
        hasNext_ = decoder_->Next(next_, shown_.seconds - loopOffset_, error);
        if (!error.empty()) return Fail(error);
        if (hasNext_) next_.seconds += loopOffset_;
    }
}

std::unique_ptr<VideoPlayer> CreateVideoPlayer() {
    std::lock_guard lock(FactoryMutex());
    // The lock is held while the factory runs, so a factory must not call CreateVideoPlayer or
    // InstallVideoPlayerFactory itself.
    if (Factory()) return Factory()();
    return std::make_unique<DesktopVideoPlayer>();
}

void InstallVideoPlayerFactory(std::function<std::unique_ptr<VideoPlayer>()> factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

bool IsDecodableVideo(const std::string& path, std::string* why) {
    DesktopVideoPlayer::Decoder decoder;
    std::string error = decoder.Open(path);
    VideoFrame frame;
    if (error.empty() && !decoder.Next(frame, 0, error) && error.empty()) error = "the video has no pictures";
    if (why) *why = error;
    return error.empty();
}

}  // namespace platform
