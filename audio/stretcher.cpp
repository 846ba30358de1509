// Inside the stretch module: Rubber Band's real-time stretcher behind TimeStretcher (see sound_module.h).
#include "audio/sound_module.h"

#include "platform/modules.h"

#include <rubberband/RubberBandStretcher.h>

namespace {

using RB = RubberBand::RubberBandStretcher;

// Adapts TimeStretcher to one Rubber Band stretcher: each override forwards straight to the
// matching call on rb_, so the library's own rules on call order and buffer sizes apply unchanged.
class RubberBandTimeStretcher : public TimeStretcher {
public:
    // Fixes two channels, real-time processing and high pitch consistency, and starts both the
    // time and pitch ratios at 1.0.
    explicit RubberBandTimeStretcher(int sample_rate)
        : rb_(static_cast<size_t>(sample_rate), 2, RB::OptionProcessRealTime | RB::OptionPitchHighConsistency, 1.0, 1.0)
    {
    }
    void SetMaxProcessSize(size_t frames) override { rb_.setMaxProcessSize(frames); }
    void SetTimeRatio(double ratio) override { rb_.setTimeRatio(ratio); }
    // The final flag is always false, so input is never marked as ended.
    void Process(const float* const* input, size_t frames) override { rb_.process(input, frames, false); }
    int Available() override { return rb_.available(); }
    size_t Retrieve(float* const* output, size_t frames) override { return rb_.retrieve(output, frames); }
    void Reset() override { rb_.reset(); }
    size_t StartDelay() override { return rb_.getStartDelay(); }
    size_t SamplesRequired() override { return rb_.getSamplesRequired(); }

private:
    RB rb_;
};

// Returns a raw pointer from new, so the caller takes ownership of the stretcher.
TimeStretcher* Make(int sample_rate)
{
    return new RubberBandTimeStretcher(sample_rate);
}

} // namespace

LUDRA_MODULE_ENTRY const void* ludra_stretch_calls()
{
    // A function-local static, so the table and the pointer returned stay valid for the rest of
    // the program.
    static const StretchCalls calls = { StretchCalls::kAbi, Make };
    return &calls;
}
