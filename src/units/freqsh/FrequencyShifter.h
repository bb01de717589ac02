// Frequency shifter ("freqshift1", unit type 73): moves every component of the signal by the
// same number of hertz, -2500..2500 Hz, through the shift engine.
#pragma once

#include "units/cdsp/FreqShift.h"
#include "units/freqsh/FreqShiftDesc.h"
#include "units/scheme/UnitScheme.h"

namespace vad::pi::freqsh
{

class FrequencyShifter : public UnitScheme<FrequencyShifter, FreqShiftDesc>
{
public:
    explicit FrequencyShifter(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// The engine.
    const cdsp::FreqShift& use_engine() const noexcept { return engine; }

private:
    cdsp::FreqShift engine;
};

} // namespace vad::pi::freqsh
