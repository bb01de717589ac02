#include "effects/Didadu_FX_Distortion.h"

#include "effects/UnitAllocation.h"

Didadu_FX_Distortion::Didadu_FX_Distortion (double sampleRate, fast_Bezier* curves)
    : sample_rate (sampleRate), curve_table (curves)
{
    // Order 4: four half-band stages, 16 times the rate.
    oversampler.reset (new juce::dsp::Oversampling<float> (
        2, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false));
    oversampler->initProcessing (64);
    ++init_processing_count;
    resize_work_buffers();
}

void Didadu_FX_Distortion::resize_work_buffers()
{
    const size_t size = 64 * oversampler->getOversamplingFactor();
    work_left.assign (size, 0.0f);
    work_right.assign (size, 0.0f);
}

KALB_SHAPE_Store* Didadu_FX_Distortion::filter (float*, float*, const KALB_SHAPE_Store*, float, bool, double,
                                                const float*, int, bool, float, const float*, int, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
    // Each call while the count is positive rebuilds the transfer curve (the stand-in has none
    // to build, but keeps the count as the chain's wake-ups expect).
    if (refresh_count > 0)
        --refresh_count;
    return nullptr;
}
