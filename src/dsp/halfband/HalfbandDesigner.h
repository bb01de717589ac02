// Coefficients of polyphase IIR half-band filters (two parallel all-pass chains).
#pragma once

namespace halfband
{

class HalfbandDesigner
{
public:
    // Fills coef_arr[0 .. nbr_coefs-1] with the ascending all-pass coefficients (each in
    // (0, 1)) for the normalised transition bandwidth (0 < transition < 0.5).
    static void compute_coefs_spec_order_tbw(double coef_arr[], int nbr_coefs, double transition);
};

} // namespace halfband
