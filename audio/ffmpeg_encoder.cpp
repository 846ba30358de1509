// Inside the FFmpeg module: FLAC, Ogg Vorbis and MP3 out (see audio_encoder.h). The muxer writes through a
// custom I/O context into the sink, seeking back where the format completes its header at the end (FLAC's
// stream info, MP3's Info frame).
#include "audio/ffmpeg_module.h"
#include "platform/modules.h"
#include "platform/errors.h"

#include "audio/audio.h"
#include "audio/audio_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The sink and the muxer's byte offset in it. WritePacket and Seek share this through the AVIO
// opaque pointer, so position is where the next write lands, which may be inside bytes already
// written.
struct Output {
    ByteSink* file = nullptr;
    int64_t position = 0;
};

// Splits each write at the sink's current end: bytes before the end overwrite in place with
// WriteAt, and the rest are appended with Write. For example, with 100 bytes written, position 90
// and size 30, the overlap is 10 bytes rewritten at 90 and 20 are appended. At the end, the
// overlap is 0. Any failure returns EIO without moving position.
int WritePacket(void* opaque, uint8_t* bytes, int size)
{
    Output& out = *static_cast<Output*>(opaque);
    const int64_t end = static_cast<int64_t>(out.file->Size());
    const int64_t overlap = std::clamp<int64_t>(end - out.position, 0, size);
    bool ok = true;
    if (overlap > 0) ok = out.file->WriteAt(static_cast<uint64_t>(out.position), bytes, static_cast<size_t>(overlap));
    if (ok && overlap < size) ok = out.file->Write(bytes + overlap, static_cast<size_t>(size - overlap));
    if (!ok) return AVERROR(EIO);
    out.position += size;
    return size;
}

// Moves only the shared position; no bytes are touched until the next WritePacket.
int64_t Seek(void* opaque, int64_t offset, int whence)
{
    Output& out = *static_cast<Output*>(opaque);
    const int64_t size = static_cast<int64_t>(out.file->Size());
    // AVSEEK_SIZE asks only for the sink's size and leaves the position where it is.
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        to += out.position;
        break;
    case SEEK_END:
        to += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Targets before the start or past the current end are refused. This keeps position within the
    // bytes that WritePacket can overwrite or append after.
    if (to < 0 || to > size) return AVERROR(EINVAL);
    out.position = to;
    return to;
}

// The FFmpeg encoder and muxer names for one file type. The missing text is reported both when the
// encoder is not found and when the muxer cannot be allocated.
struct Codec {
    const char* encoder; // FFmpeg's name
    const char* muxer;
    const char* missing; // the message when this FFmpeg lacks the encoder
};

// WAV, and any value not listed, gives null names, which Open turns into a failure with the last
// message.
Codec CodecFor(AudioFileType type)
{
    switch (type) {
    case AudioFileType::Flac:
        return { "flac", "flac", "this FFmpeg has no FLAC encoder" };
    case AudioFileType::Ogg:
        return { "libvorbis", "ogg", "this FFmpeg has no Vorbis encoder (libvorbis)" };
    case AudioFileType::Mp3:
        return { "libmp3lame", "mp3", "this FFmpeg has no MP3 encoder (libmp3lame)" };
    case AudioFileType::Wav:
        break;
    }
    return { nullptr, nullptr, "WAV files are not encoded" };
}

// Builds "what: reason" from FFmpeg's own text for the error code.
std::string FfmpegError(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Everything one encoder owns. Open fills it step by step, and the destructor releases whatever
// was reached, since each member starts null.
struct State {
    Output output;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVIOContext* io = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<int16_t> pending; // interleaved frames not yet a whole codec frame
    // The stereo frames in each frame sent to the codec; only the last may be shorter.
    int frame_size = 0;
    bool short_last_frame = true; // the codec takes a last frame shorter than the others
    // The running count of frames sent, in the codec's time base of one tick per sample frame.
    // Each frame's pts is therefore the index of its first frame.
    int64_t next_pts = 0;

    // The AVIO context was handed to the muxer as custom I/O, so it is freed here and not by
    // avformat_free_context. Its buffer is freed through io->buffer because FFmpeg may have
    // replaced the one Open allocated.
    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        avformat_free_context(format);
    }

    // Sends frames (0: the end of the stream) and writes the packets that come out.
    bool Encode(const int16_t* samples, int frames, std::string* error)
    {
        AVFrame* sent = nullptr;
        // frames 0 sends a null frame, which starts the encoder's flush; the loop below then
        // drains it to AVERROR_EOF.
        if (frames > 0) {
            // The encoder may still hold a reference to the frame's last buffers. Making the frame
            // writable gives it unshared buffers before they are refilled, so queued data is not
            // overwritten.
            if (av_frame_make_writable(frame) < 0) {
                SetError(error, "out of memory");
                return false;
            }
            frame->nb_samples = frames;
            switch (codec->sample_fmt) {
            case AV_SAMPLE_FMT_S16:
                // Interleaved int16 goes in as it is: frames × 2 channels × 2 bytes.
                std::memcpy(frame->data[0], samples, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
                break;
            // The planar int16 layout splits left and right into separate planes.
            case AV_SAMPLE_FMT_S16P:
                for (int i = 0; i < frames; i++) {
                    reinterpret_cast<int16_t*>(frame->data[0])[i] = samples[2 * i];
                    reinterpret_cast<int16_t*>(frame->data[1])[i] = samples[2 * i + 1];
                }
                break;
            // Scaled so that -32768 maps to -1.0 and 32767 to just under 1.0.
            default: // planar float
                for (int i = 0; i < frames; i++) {
                    reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(samples[2 * i]) / 32768.0f;
                    reinterpret_cast<float*>(frame->data[1])[i] = static_cast<float>(samples[2 * i + 1]) / 32768.0f;
                }
                break;
            }
            // For example, after two 1152-frame frames, the next frame's pts is 2304.
            frame->pts = next_pts;
            next_pts += frames;
            sent = frame;
        }
        int result = avcodec_send_frame(codec, sent);
        if (result < 0) {
            SetError(error, FfmpegError("the encoder failed", result));
            return false;
        }
        // Drains every packet the encoder has ready. EAGAIN means it wants more input, and EOF
        // means the flush is complete; both count as success.
        for (;;) {
            result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) {
                SetError(error, FfmpegError("the encoder failed", result));
                return false;
            }
            // Converts from the codec's 1/44100 time base to the stream's, which the muxer may
            // have changed while writing the header.
            av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
            packet->stream_index = 0;
            result = av_write_frame(format, packet);
            // Releases the packet's data before the next receive reuses the same packet.
            av_packet_unref(packet);
            if (result < 0) {
                SetError(error, FfmpegError("the file cannot be written", result));
                return false;
            }
        }
    }
};

// The order matters: the codec is opened, then its parameters are copied to the stream, then the
// frame and I/O are set up, and the header is written last. On failure it returns false with the
// reason and leaves the half-built State for the destructor.
bool Open(State& s, AudioFileType type, ByteSink& file, const std::string& title, const std::string& composer,
    std::string* error)
{
    // This silences FFmpeg's logging for the whole process, not only for this encoder.
    av_log_set_level(AV_LOG_QUIET);
    const Codec names = CodecFor(type);
    const AVCodec* encoder = names.encoder ? avcodec_find_encoder_by_name(names.encoder) : nullptr;
    if (!encoder) {
        SetError(error, names.missing);
        return false;
    }
    if (avformat_alloc_output_context2(&s.format, nullptr, names.muxer, nullptr) < 0 || !s.format) {
        SetError(error, names.missing);
        return false;
    }
    s.codec = avcodec_alloc_context3(encoder);
    AVStream* stream = avformat_new_stream(s.format, nullptr);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.codec || !stream || !s.frame || !s.packet) {
        SetError(error, "out of memory");
        return false;
    }
    // One time-base tick per sample frame, which matches how Encode counts next_pts.
    s.codec->sample_rate = Audio::kSampleRate;
    s.codec->time_base = { 1, Audio::kSampleRate };
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&s.codec->ch_layout, &stereo);
    switch (type) {
    case AudioFileType::Flac:
        s.codec->sample_fmt = AV_SAMPLE_FMT_S16; // lossless: the WAV export's samples exactly
        break;
    case AudioFileType::Ogg:
        s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.codec->flags |= AV_CODEC_FLAG_QSCALE;
        s.codec->global_quality = 6 * FF_QP2LAMBDA; // Vorbis quality 6 (about 192 kbit/s)
        break;
    default:
        s.codec->sample_fmt = AV_SAMPLE_FMT_S16P;
        s.codec->bit_rate = 192000; // constant bit rate
        break;
    }
    // Formats that want codec headers out of band get them in the codec's extradata.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Opening may set frame_size and extradata, so both are read only after this succeeds.
    int result = avcodec_open2(s.codec, encoder, nullptr);
    if (result < 0) {
        SetError(error, FfmpegError("the encoder cannot start", result));
        return false;
    }
    stream->time_base = s.codec->time_base;
    if (avcodec_parameters_from_context(stream->codecpar, s.codec) < 0) {
        SetError(error, "out of memory");
        return false;
    }
    // A codec that reports no fixed frame size is fed 4096 frames at a time.
    s.frame_size = s.codec->frame_size > 0 ? s.codec->frame_size : 4096;
    // Either capability means a short final frame is accepted. Otherwise FfmpegFinish pads the
    // leftover with silence.
    s.short_last_frame
        = (encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    // The frame is allocated once at the full frame size; Encode lowers nb_samples only for a
    // short last frame.
    s.frame->format = s.codec->sample_fmt;
    s.frame->nb_samples = s.frame_size;
    av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
    if (av_frame_get_buffer(s.frame, 0) < 0) {
        SetError(error, "out of memory");
        return false;
    }

    constexpr int kIoBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    s.output.file = &file;
    // A write flag of 1 with no read callback: the muxer can only write and seek through Output.
    s.io = buffer ? avio_alloc_context(buffer, kIoBuffer, 1, &s.output, nullptr, WritePacket, Seek) : nullptr;
    if (!s.io) {
        av_free(buffer);
        SetError(error, "out of memory");
        return false;
    }
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Empty strings add no tag. A composer is stored under both "composer" and "artist".
    if (!title.empty()) av_dict_set(&s.format->metadata, "title", title.c_str(), 0);
    if (!composer.empty()) {
        av_dict_set(&s.format->metadata, "composer", composer.c_str(), 0);
        av_dict_set(&s.format->metadata, "artist", composer.c_str(), 0);
    }
    // The header already goes through WritePacket into the sink.
    result = avformat_write_header(s.format, nullptr);
    if (result < 0) {
        SetError(error, FfmpegError("the file cannot be written", result));
        return false;
    }
    return true;
}

} // namespace

// Feeds the encoder only whole codec frames, straight from the input when nothing is pending.
// frames counts stereo frames, so samples advance by two per frame. A count of zero or less does
// nothing.
bool FfmpegWrite(void* encoder, const int16_t* samples, int64_t frames, std::string* error)
{
    State& s = *static_cast<State*>(encoder);
    // Whole codec frames straight from the input once nothing is pending; the rest waits.
    while (frames > 0) {
        if (s.pending.empty() && frames >= s.frame_size) {
            if (!s.Encode(samples, s.frame_size, error)) return false;
            samples += 2 * s.frame_size;
            frames -= s.frame_size;
            continue;
        }
        // For example, with frame_size 1152 and 696 frames pending, a call with 1000 takes 456.
        // That completes a frame, which is encoded and cleared, and the remaining 544 then wait in
        // pending.
        const int64_t take = std::min<int64_t>(frames, s.frame_size - static_cast<int64_t>(s.pending.size() / 2));
        s.pending.insert(s.pending.end(), samples, samples + 2 * take);
        samples += 2 * take;
        frames -= take;
        if (static_cast<int>(s.pending.size() / 2) == s.frame_size) {
            if (!s.Encode(s.pending.data(), s.frame_size, error)) return false;
            s.pending.clear();
        }
    }
    return true;
}

// Must follow the last FfmpegWrite. With 544 frames pending and no short-frame support, 608 zero
// frames are appended, lengthening the file by that much silence. The flush, then the trailer,
// where the muxer may seek back into the header, complete the file.
bool FfmpegFinish(void* encoder, std::string* error)
{
    State& s = *static_cast<State*>(encoder);
    if (!s.pending.empty() && !s.short_last_frame) s.pending.resize(2 * static_cast<size_t>(s.frame_size), 0);
    if (!s.pending.empty() && !s.Encode(s.pending.data(), static_cast<int>(s.pending.size() / 2), error)) return false;
    s.pending.clear();
    if (!s.Encode(nullptr, 0, error)) return false;
    const int result = av_write_trailer(s.format);
    // Pushes what remains in the 64 KiB buffer into the sink. io->error then holds any failure
    // that WritePacket reported.
    avio_flush(s.io);
    if (result < 0 || s.io->error < 0) {
        SetError(error, FfmpegError("the file cannot be written", result < 0 ? result : s.io->error));
        return false;
    }
    return true;
}

// The returned pointer is the handle for write, finish and close. On failure, the half-built State
// is deleted here, so the caller gets only null and the reason.
void* FfmpegOpenEncoder(
    int type, ByteSink& sink, const std::string& title, const std::string& composer, std::string* error)
{
    auto* s = new State();
    if (Open(*s, static_cast<AudioFileType>(type), sink, title, composer, error)) return s;
    delete s;
    return nullptr;
}

// Frees everything. It does not write a trailer, so a file closed without FfmpegFinish is left
// unfinished.
void FfmpegCloseEncoder(void* encoder)
{
    delete static_cast<State*>(encoder);
}

// The module's one exported function.
LUDRA_MODULE_ENTRY const void* ludra_ffmpeg_calls()
{
    // The fields are filled in FfmpegCalls' declaration order; abi carries kAbi of this build.
    static const FfmpegCalls calls
        = { FfmpegCalls::kAbi, FfmpegDecode, FfmpegOpenEncoder, FfmpegWrite, FfmpegFinish, FfmpegCloseEncoder };
    return &calls;
}
