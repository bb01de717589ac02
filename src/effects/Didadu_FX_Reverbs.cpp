#include "effects/Didadu_FX_Reverbs.h"

#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Comb and all-pass buffer total of one Freeverb model at its fixed lengths (8 combs, 4 all-passes).
constexpr size_t kModelBufferSize = 1116 + 1188 + 1277 + 1356 + 1422 + 1491 + 1557 + 1617 + 556 + 441 + 341 + 225;
} // namespace

revmodel::revmodel() : buffers (kModelBufferSize, 0.0f)
{
}

void revmodel::mute()
{
    ++mute_count;
    std::fill (buffers.begin(), buffers.end(), 0.0f);
}

void revmodel::processmono (float*, unsigned)
{
}

Didadu_FX_Freeverb::Didadu_FX_Freeverb (double sampleRate, float colour, float size)
    : sample_rate (sampleRate), last_size (size)
{
    set_color (colour);
}

void Didadu_FX_Freeverb::set_color (float colour)
{
    applied_color = colour;
}

void Didadu_FX_Freeverb::filter (float*, float*, const float*, int, const float*, const float*, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}

const float Didadu_FX_Reverb::kLineOffsets[8] = { 0.0253f, 0.029f, 0.0322f, 0.038f, 0.043f, 0.05f, 0.053f, 0.07f };

Didadu_FX_Reverb::Didadu_FX_Reverb (double sampleRate, float colour_, float size_, float spreadA, float spreadB, float,
                                    float)
    : colour (colour_), size (size_), spread_a (spreadA), spread_b (spreadB)
{
    set_Samplerate (sampleRate);
}

void Didadu_FX_Reverb::set_Samplerate (double sampleRate)
{
    sample_rate = sampleRate;
    for (int i = 0; i < 16; ++i)
    {
        const double samples = std::ceil ((size + kLineOffsets[i % 8]) * sampleRate * 0.01);
        delay_length[i] = (int) std::min<int64_t> (unit_sample_count (samples), 1 << 24);
        lines[i].assign ((size_t) delay_length[i] + 1, 0.0f);
    }
}

void Didadu_FX_Reverb::Clear_Buffers()
{
    ++clear_count;
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
}

void Didadu_FX_Reverb::filter (float*, float*, const float*, int, const float*, int, float, float, float, float, float,
                               float, bool on, int n)
{
    unit_follow_on_switch (on_off_level, on, n);
}
