// Integer delay on a power-of-two ring, processed in place in pieces that do not wrap.
#pragma once

#include "dsp/delay/DelayLineReader.h"
#include "dsp/reverb/RingCopy.h"

#include <algorithm>
#include <vector>

namespace vad::dsp::spat
{

class DelayPlain
{
public:
    // Sizes the ring for delays up to max_len samples read together with a block of up to 64
    // samples (smallest power of two above max_len + 63); zeroed, write position 0.
    void set_max_len(int max_len)
    {
        int len = 64;
        while (len <= max_len + 63)
        {
            len <<= 1;
        }
        _ring.assign(size_t(len), 0.0f);
        _len = len;
        _mask = len - 1;
        _pos_w = 0;
        _dly = std::min(_dly, _len - 64);
    }
    // Delay in samples, limited to what the ring holds beside a 64-sample block.
    void set_delay(int dly) { _dly = std::clamp(dly, 0, _len - 64); }
    // Delay in samples.
    int get_delay() const { return _dly; }
    // Ring length in samples.
    int get_ring_len() const { return _len; }
    // Writes the block into the ring and replaces it by the samples lying the delay behind.
    void process_block(float *buf, int nbr_spl)
    {
        const int curs[2] = {_pos_w, (_pos_w - _dly) & _mask};
        dly::RingBufVectorizer rbv;
        rbv.start(_len, nbr_spl, curs, 2);
        int pos = 0;
        while (rbv.is_rem_elt())
        {
            const int n = rbv.get_seg_len();
            // The piece is written before it is read back, so delays below the piece length
            // read the piece's own (correctly delayed) samples.
            copy_short(_ring.data() + rbv.get_curs_pos(0), buf + pos, n);
            const float *rd = _ring.data() + rbv.get_curs_pos(1);
            copy_short(buf + pos, rd, n);
            pos += n;
            rbv.next();
        }
        _pos_w = (_pos_w + nbr_spl) & _mask;
    }
    // Adds (SUB: subtracts) n ring samples from write position + rel on to dst, in one or two
    // pieces that do not wrap.
    template <bool SUB>
    void mix_ring(float *dst, int rel, int n) const
    {
        const int start = (_pos_w + rel) & _mask;
        const int first = std::min(n, _len - start);
        mix_ring_piece<SUB>(dst, _ring.data() + start, first);
        mix_ring_piece<SUB>(dst + first, _ring.data(), n - first);
    }
    // Copies n ring samples from write position + rel on into dst.
    void copy_ring(float *dst, int rel, int n) const
    {
        const int start = (_pos_w + rel) & _mask;
        const int first = std::min(n, _len - start);
        copy_short(dst, _ring.data() + start, first);
        copy_short(dst + first, _ring.data(), n - first);
    }
    // With a delay of at least n: the n samples process_block would give for the next block,
    // read before that block is known (they all lie before the write position).
    void read_delayed(float *dst, int n) const { copy_ring(dst, -_dly, n); }
    // Writes n samples at the write position and advances it: with read_delayed before it, the
    // work of process_block.
    void write_block(const float *src, int n)
    {
        const int first = std::min(n, _len - _pos_w);
        copy_short(_ring.data() + _pos_w, src, first);
        copy_short(_ring.data(), src + first, n - first);
        _pos_w = (_pos_w + n) & _mask;
    }
    // Ring sample at write position + rel (rel < 0 reads the past).
    float read_ring(int rel) const { return _ring[size_t((_pos_w + rel) & _mask)]; }
    // Zeroes the ring and the write position.
    void clear_buffers()
    {
        std::fill(_ring.begin(), _ring.end(), 0.0f);
        _pos_w = 0;
    }

private:
    template <bool SUB>
    static void mix_ring_piece(float *dst, const float *src, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            dst[i] = SUB ? dst[i] - src[i] : dst[i] + src[i];
        }
    }

    std::vector<float> _ring = std::vector<float>(64, 0.0f);
    int _len = 64;
    int _mask = 63;
    int _pos_w = 0;
    int _dly = 0;
};

} // namespace vad::dsp::spat
