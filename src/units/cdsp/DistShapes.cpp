/*
 * Designs the two half-band coefficient sets on first use and keeps them for the process, then
 * works out the delay of one up- and down-sampling round trip from them.
 */
#include "units/cdsp/DistShapes.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "units/scheme/SchemeMath.h"

namespace vad::pi::cdsp
{

const Halfband4xCoefs& Halfband4xCoefs::use()
{
    static const Halfband4xCoefs coefs = [] {
        Halfband4xCoefs c {};
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c.coef_42, nbr_coef_42, tbw_42);
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c.coef_21, nbr_coef_21, tbw_21);
        return c;
    }();
    return coefs;
}

double Halfband4xCoefs::compute_latency(double sample_freq) const noexcept
{
    const double pi = 3.14159265358979323846;
    // 1 kHz in radians per sample at each stage's own rate: for 44100 Hz, w4 is about 0.0356 and
    // w2 about 0.0712.
    const double w4 = 2 * pi * 1000 / (4 * sample_freq);
    const double w2 = 2 * pi * 1000 / (2 * sample_freq);
    return 2 * (0.25 * scheme::halfband_path_group_delay(coef_42, nbr_coef_42, w4)
                + 0.5 * scheme::halfband_path_group_delay(coef_21, nbr_coef_21, w2));
}

} // namespace vad::pi::cdsp
