// See audio_encoder.h: the encoder of the FFmpeg module, writing into the ReplacingFile.
#include "audio/audio_encoder.h"

#include "audio/ffmpeg_module.h"
#include "platform/errors.h"
#include "platform/replacing_file.h"

namespace {

// Each call is forwarded to the ReplacingFile held by reference, so that file must outlive the
// encoder. WriteAt lets the encoder rewrite bytes it has already written.
struct FileSink : ByteSink {
    explicit FileSink(ReplacingFile& f)
        : file(f)
    {
    }
    uint64_t Size() const override { return file.Size(); }
    bool Write(const void* data, size_t size) override { return file.Write(data, size); }
    bool WriteAt(uint64_t offset, const void* data, size_t size) override { return file.WriteAt(offset, data, size); }
    ReplacingFile& file;
};

} // namespace

struct AudioEncoder::State {
    const FfmpegCalls* ffmpeg = nullptr;
    std::unique_ptr<FileSink> sink;
    void* encoder = nullptr;
    ~State()
    {
        if (encoder) ffmpeg->close(encoder);
    }
};

AudioEncoder::AudioEncoder() = default;
AudioEncoder::~AudioEncoder() = default;

bool AudioEncoder::Open(
    AudioFileType type, ReplacingFile& file, const std::string& title, const std::string& composer, std::string* error)
{
    // A new State replaces any earlier one, which closes that earlier encoder. After a failure,
    // state_ stays with a null encoder, so Write and Finish report that the encoder is not open.
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.ffmpeg = FfmpegModule(error);
    if (!s.ffmpeg) return false;
    s.sink = std::make_unique<FileSink>(file);
    s.encoder = s.ffmpeg->open_encoder(static_cast<int>(type), *s.sink, title, composer, error);
    return s.encoder != nullptr;
}

bool AudioEncoder::Write(const int16_t* samples, int64_t frames, std::string* error)
{
    if (!state_ || !state_->encoder) return Fail(error, "the encoder is not open");
    return state_->ffmpeg->write(state_->encoder, samples, frames, error);
}

bool AudioEncoder::Finish(std::string* error)
{
    if (!state_ || !state_->encoder) return Fail(error, "the encoder is not open");
    // Finish leaves the encoder open; it is closed only when the State is destroyed.
    return state_->ffmpeg->finish(state_->encoder, error);
}
