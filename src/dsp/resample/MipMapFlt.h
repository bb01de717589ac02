// Looped sample stored with successively half-band filtered and decimated copies (levels),
// each with margins that repeat the other end of the loop.
#pragma once

#include <cstddef>
#include <vector>

namespace rskit
{

class MipMapFlt
{
public:
    // Taps of the 81-tap half-band low-pass: the centre tap, then the 40 side taps.
    static const double HALFBAND_COEF_ARR[41];
    // Number of values in HALFBAND_COEF_ARR.
    static constexpr int HALFBAND_LEN = 41;

    virtual ~MipMapFlt() = default;

    // Sets the geometry and the filter (centre tap first, filter_len values) and allocates
    // zeroed levels; nothing is filled yet.
    void init_sample(long len, long add_len_pre, long add_len_post, int nbr_tables,
                     const double *imp_ptr, int nbr_taps);
    // Appends up to nbr_spl samples; builds the levels once the sample is complete.
    // Returns the number of samples filled so far.
    long fill_sample(const float *spl_ptr, long nbr_spl);
    // Once the sample is complete: fills the level 0 margins and builds the other levels.
    // Returns the number of samples filled so far.
    long check_sample_and_build_mip_map();

    // True once every sample has been filled and the levels are built.
    bool is_ready() const { return _filled == _len && _len > 0; }
    // Number of levels.
    int get_nbr_tables() const { return _nbr_tables; }
    // Length of level i in samples, margins excluded.
    long get_lev_len(int i) const { return _lev_len[std::size_t(i)]; }
    // First sample of level i; margin samples lie before and after it.
    const float *use_table(int i) const { return _lev[std::size_t(i)].data() + _pre; }
    // Margin before and after each level.
    long get_add_len_pre() const { return _pre; }
    long get_add_len_post() const { return _post; }
    // True: margins and filtering wrap around the ends (the only use in this library).
    bool is_looped() const { return _looped; }

private:
    void build_level(int i);

    std::vector<std::vector<float>> _lev;
    std::vector<long> _lev_len;
    std::vector<float> _filter;
    long _len = 0;
    long _pre = 0;
    long _post = 0;
    long _filled = 0;
    int _nbr_tables = 0;
    bool _looped = true;
};

} // namespace rskit
