// Inside the FFmpeg module: backing songs in the formats FFmpeg decodes (MP3, MP4, M4A, AAC, AIFF and others): the
// whole file as 44100 Hz interleaved int16 stereo. The decoder is given the stream's time base so that it drops the
// codec's priming samples itself; padding after the stream's duration (M4A) is cut off; a mono file
// sounds at full level on both channels.
#include "audio/audio.h"
#include "audio/ffmpeg_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // What the resampler was set up for; a frame that differs sets it up again.
    int swr_format = -1, swr_channels = 0, swr_rate = 0;
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Rates outside 1 kHz .. 1 MHz are damage (a rate of a few hertz would be resampled into gigabytes).
bool PlausibleInput(const AVChannelLayout& layout, int rate)
{
    return layout.nb_channels > 0 && layout.nb_channels <= 64 && rate >= 1000 && rate <= 1000000;
}

// The resampler to 44100 Hz int16 stereo for this input; a mono input at full level on both channels.
bool ConfigureResampler(Decoder& d, const AVChannelLayout& layout, AVSampleFormat format, int rate)
{
    if (!PlausibleInput(layout, rate) || format < 0) return false;
    swr_free(&d.swr);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO, in {};
    if (av_channel_layout_copy(&in, &layout) < 0) return false;
    const int made
        = swr_alloc_set_opts2(&d.swr, &stereo, AV_SAMPLE_FMT_S16, Audio::kSampleRate, &in, format, rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0) return false;
    if (layout.nb_channels == 1) {
        const double both[2] = { 1, 1 }; // full level on both channels, not -3 dB
        if (swr_set_matrix(d.swr, both, 1) < 0) return false;
    }
    if (swr_init(d.swr) < 0) return false;
    d.swr_format = format, d.swr_channels = layout.nb_channels, d.swr_rate = rate;
    return true;
}

bool Append(Decoder& d, const AVFrame* f, std::vector<int16_t>& out);

// A frame whose format, channels or rate changed mid-stream: what the resampler holds is flushed first.
bool FollowFrameFormat(Decoder& d, const AVFrame* f, std::vector<int16_t>& out)
{
    if (f->format == d.swr_format && f->ch_layout.nb_channels == d.swr_channels && f->sample_rate == d.swr_rate)
        return true;
    return Append(d, nullptr, out)
        && ConfigureResampler(d, f->ch_layout, static_cast<AVSampleFormat>(f->format), f->sample_rate);
}

// Converts one decoded frame and appends it.
bool Append(Decoder& d, const AVFrame* f, std::vector<int16_t>& out)
{
    if (f && (f->nb_samples <= 0 || !f->extended_data || !FollowFrameFormat(d, f, out))) return f && f->nb_samples == 0;
    const int room = swr_get_out_samples(d.swr, f ? f->nb_samples : 0);
    if (room < 0) return false;
    // About 100 minutes at most (1 GB of samples): a damaged file cannot make the song grow without end.
    constexpr size_t kMaxFrames = size_t(1) << 28;
    if (out.size() / 2 + static_cast<size_t>(room) > kMaxFrames) return false;
    const size_t at = out.size();
    out.resize(at + 2 * static_cast<size_t>(room));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int got = swr_convert(
        d.swr, &dst, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, f ? f->nb_samples : 0);
    if (got < 0) return false;
    out.resize(at + 2 * static_cast<size_t>(got));
    return true;
}

bool Receive(Decoder& d, std::vector<int16_t>& out)
{
    for (;;) {
        const int r = avcodec_receive_frame(d.codec, d.frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        const bool ok = Append(d, d.frame, out);
        av_frame_unref(d.frame);
        if (!ok) return false;
    }
}

} // namespace

bool FfmpegDecode(const char* path, std::vector<int16_t>& samples, const std::atomic<bool>* cancel)
{
    samples.clear();
    av_log_set_level(AV_LOG_QUIET);
    Decoder d;
    if (avformat_open_input(&d.format, path, nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return false;
    AVStream* stream = d.format->streams[index];
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0) return false;
    d.codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(d.codec, codec, nullptr) < 0) return false;
    if (!ConfigureResampler(d, d.codec->ch_layout, d.codec->sample_fmt, d.codec->sample_rate)) return false;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) return false;

    bool ok = true;
    while (ok && av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == index) {
            avcodec_send_packet(d.codec, d.packet); // a damaged packet is skipped
            ok = Receive(d, samples);
        }
        av_packet_unref(d.packet);
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
    }
    if (!ok) return false;
    avcodec_send_packet(d.codec, nullptr);
    if (!Receive(d, samples) || !Append(d, nullptr, samples)) return false;

    // Padding after the stream's stated duration (M4A encoders add some) is not part of the song.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const int64_t frames = av_rescale_q(stream->duration, stream->time_base, AVRational { 1, Audio::kSampleRate });
        if (frames > 0 && static_cast<size_t>(2 * frames) < samples.size())
            samples.resize(2 * static_cast<size_t>(frames));
    }
    return !samples.empty();
}
