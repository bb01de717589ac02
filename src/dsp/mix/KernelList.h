// The 111 mixing kernels with their parameter lists, in table order: X (name, (params)).
// Shared by the scalar set and both dispatch tables so that they cannot drift apart.
#pragma once

#include "dsp/mix/StereoLevel.h"

// Each entry of the kernel lists pairs a name with one of these parameter lists, and the user's X
// macro turns the pair into a declaration, a table pointer or an assignment. A parameter list
// holds types alone, inside its own parentheses, so its commas stay within one macro argument.
// Destinations, or buffers changed in place, come first, then sources, ints and gains. Different
// operations share a list when their types match: scale_1_v, fill and add_cst_1_1 all use this
// one.
#define VAD_MIX_P_S1G      (float*, int, float)
// For scale_1_vlr the two floats are the start and end gains, in that order. linop_cst_ip_1 uses
// the same list without a ramp suffix, so look at the kernel before reading the floats as a ramp.
#define VAD_MIX_P_S1GG     (float*, int, float, float)
// One gain serves both buffers: scale_2_v with 0.5 halves the two of them.
#define VAD_MIX_P_S2G      (float*, float*, int, float)
#define VAD_MIX_P_S2GG     (float*, float*, int, float, float)
#define VAD_MIX_P_11       (float*, const float*, int)
#define VAD_MIX_P_11G      (float*, const float*, int, float)
#define VAD_MIX_P_11GG     (float*, const float*, int, float, float)
#define VAD_MIX_P_12       (float*, float*, const float*, int)
#define VAD_MIX_P_12G      (float*, float*, const float*, int, float)
#define VAD_MIX_P_12GG     (float*, float*, const float*, int, float, float)
// For copy_2_2i the int counts the samples of one source, so the destination must hold twice as
// many floats: a length of 5 writes 10.
#define VAD_MIX_P_21       (float*, const float*, const float*, int)
#define VAD_MIX_P_21G      (float*, const float*, const float*, int, float)
#define VAD_MIX_P_21GG     (float*, const float*, const float*, int, float, float)
// Both destinations precede both sources: dst0, dst1, src0, src1. Within each pair the types are
// equal, so the compiler accepts swapped channels.
#define VAD_MIX_P_22       (float*, float*, const float*, const float*, int)
#define VAD_MIX_P_22G      (float*, float*, const float*, const float*, int, float)
#define VAD_MIX_P_22GG     (float*, float*, const float*, const float*, int, float, float)
#define VAD_MIX_P_SPR      (float*, float*, const float*, int, float, float)
#define VAD_MIX_P_SPRR     (float*, float*, const float*, int, float, float, float, float)
#define VAD_MIX_P_XF3      (float*, const float*, const float*, const float*, int)
// The leading :: lets the type resolve from whatever namespace the list is expanded in. Its fields
// name the source channel, then the destination: left output = l * l2l + r * r2l, so l = 1 and r =
// 2 with l2l = 0.5 and r2l = 0.25 give 1.
#define VAD_MIX_P_MAT      (float*, float*, const float*, const float*, int, const ::vad::dsp::StereoLevel&)
// The first matrix applies at the start of the block and the second is the target at its end.
// Swapped arguments still compile and run the ramp backwards.
#define VAD_MIX_P_MATR     (float*, float*, const float*, const float*, int, const ::vad::dsp::StereoLevel&, const ::vad::dsp::StereoLevel&)
#define VAD_MIX_P_44I      (float*, const float*, const float*, const float*, const float*, int)
#define VAD_MIX_P_NI       (float*, const float*, int, int)
#define VAD_MIX_P_4I4      (float*, float*, float*, float*, const float*, int)
#define VAD_MIX_P_NIPMIP   (float*, const float*, int, int, int, int)
// Expands to the same types as VAD_MIX_P_11, so the compiler cannot tell a mix-up of the two.
#define VAD_MIX_P_IP11     (float*, const float*, int)
#define VAD_MIX_P_CLR      (float*, int)
#define VAD_MIX_P_CLRNIM   (float*, int, int, int)
#define VAD_MIX_P_LINOP    (float*, const float*, int, float, float)
// Both buffers are read and written. add_sub_ip_2_2 turns the pair 3 and 1 into 4 and 2.
#define VAD_MIX_P_ADDSUB   (float*, float*, int)
// The source array is followed by the sample count, then the number of sources, then the start
// value of the sum. The two ints are easy to swap unnoticed.
#define VAD_MIX_P_SQ       (float*, const float* const*, int, int, float)
// The last float multiplies the whole sum, start value included: start 1, samples 2 and 3 and gain
// 0.5 give (1 + 4 + 9) * 0.5 = 7.
#define VAD_MIX_P_SQG      (float*, const float* const*, int, int, float, float)

// A new entry here makes Fpu declare the kernel and Generic declare, define and fill a pointer to
// it. Because fill_fpu takes its address, the program does not link until Fpu also defines it. The
// backslashes join the list into one line before comments are stripped, so a // comment between
// the entries would swallow the rest.
#define VAD_MIX_KERNEL_LIST(X) \
    X (scale_1_v, VAD_MIX_P_S1G) X (scale_1_vlr, VAD_MIX_P_S1GG) X (scale_1_vlrauto, VAD_MIX_P_S1GG) \
    X (scale_2_v, VAD_MIX_P_S2G) X (scale_2_vlr, VAD_MIX_P_S2GG) X (scale_2_vlrauto, VAD_MIX_P_S2GG) \
    X (copy_1_1, VAD_MIX_P_11) X (copy_1_1_v, VAD_MIX_P_11G) X (copy_1_1_vlr, VAD_MIX_P_11GG) X (copy_1_1_vlrauto, VAD_MIX_P_11GG) \
    X (copy_1_2, VAD_MIX_P_12) X (copy_1_2_v, VAD_MIX_P_12G) X (copy_1_2_vlr, VAD_MIX_P_12GG) X (copy_1_2_vlrauto, VAD_MIX_P_12GG) \
    X (copy_2_1, VAD_MIX_P_21) X (copy_2_1_v, VAD_MIX_P_21G) X (copy_2_1_vlr, VAD_MIX_P_21GG) X (copy_2_1_vlrauto, VAD_MIX_P_21GG) \
    X (copy_2_2, VAD_MIX_P_22) X (copy_2_2_v, VAD_MIX_P_22G) X (copy_2_2_vlr, VAD_MIX_P_22GG) X (copy_2_2_vlrauto, VAD_MIX_P_22GG) \
    X (copy_spread_1_2_v, VAD_MIX_P_SPR) X (copy_spread_1_2_vlr, VAD_MIX_P_SPRR) X (copy_spread_1_2_vlrauto, VAD_MIX_P_SPRR) \
    X (copy_xfade_2_1_v, VAD_MIX_P_21G) X (copy_xfade_2_1_vlr, VAD_MIX_P_21GG) X (copy_xfade_2_1_vlrauto, VAD_MIX_P_21GG) \
    X (copy_xfade_3_1, VAD_MIX_P_XF3) \
    X (copy_mat_2_2_v, VAD_MIX_P_MAT) X (copy_mat_2_2_vlr, VAD_MIX_P_MATR) X (copy_mat_2_2_vlrauto, VAD_MIX_P_MATR) \
    X (copy_1_2i, VAD_MIX_P_11) X (copy_1_2i_v, VAD_MIX_P_11G) X (copy_1_2i_vlr, VAD_MIX_P_11GG) X (copy_1_2i_vlrauto, VAD_MIX_P_11GG) \
    X (copy_2_2i, VAD_MIX_P_21) X (copy_2_2i_v, VAD_MIX_P_21G) X (copy_2_2i_vlr, VAD_MIX_P_21GG) X (copy_2_2i_vlrauto, VAD_MIX_P_21GG) \
    X (copy_4_4i, VAD_MIX_P_44I) X (copy_2_4i2, VAD_MIX_P_21) X (copy_1_ni1, VAD_MIX_P_NI) \
    X (copy_2i_1, VAD_MIX_P_11) X (copy_2i_1_v, VAD_MIX_P_11G) X (copy_2i_1_vlr, VAD_MIX_P_11GG) X (copy_2i_1_vlrauto, VAD_MIX_P_11GG) \
    X (copy_2i_2, VAD_MIX_P_12) X (copy_2i_2_v, VAD_MIX_P_12G) X (copy_2i_2_vlr, VAD_MIX_P_12GG) X (copy_2i_2_vlrauto, VAD_MIX_P_12GG) \
    X (copy_4i_1, VAD_MIX_P_11) X (copy_4i_4, VAD_MIX_P_4I4) X (copy_4i2_2, VAD_MIX_P_12) X (copy_ni1_1, VAD_MIX_P_NI) \
    X (copy_nip_mip, VAD_MIX_P_NIPMIP) \
    X (mix_1_1, VAD_MIX_P_11) X (mix_1_1_v, VAD_MIX_P_11G) X (mix_1_1_vlr, VAD_MIX_P_11GG) X (mix_1_1_vlrauto, VAD_MIX_P_11GG) \
    X (mix_1_2, VAD_MIX_P_12) X (mix_1_2_v, VAD_MIX_P_12G) X (mix_1_2_vlr, VAD_MIX_P_12GG) X (mix_1_2_vlrauto, VAD_MIX_P_12GG) \
    X (mix_2_1, VAD_MIX_P_21) X (mix_2_1_v, VAD_MIX_P_21G) X (mix_2_1_vlr, VAD_MIX_P_21GG) X (mix_2_1_vlrauto, VAD_MIX_P_21GG) \
    X (mix_2_2, VAD_MIX_P_22) X (mix_2_2_v, VAD_MIX_P_22G) X (mix_2_2_vlr, VAD_MIX_P_22GG) X (mix_2_2_vlrauto, VAD_MIX_P_22GG) \
    X (mix_spread_1_2_v, VAD_MIX_P_SPR) X (mix_spread_1_2_vlr, VAD_MIX_P_SPRR) X (mix_spread_1_2_vlrauto, VAD_MIX_P_SPRR) \
    X (mix_mat_2_2_v, VAD_MIX_P_MAT) X (mix_mat_2_2_vlr, VAD_MIX_P_MATR) X (mix_mat_2_2_vlrauto, VAD_MIX_P_MATR) \
    X (mix_1_2i, VAD_MIX_P_11) X (mix_1_2i_v, VAD_MIX_P_11G) X (mix_1_2i_vlr, VAD_MIX_P_11GG) X (mix_1_2i_vlrauto, VAD_MIX_P_11GG) \
    X (mix_2_2i, VAD_MIX_P_21) X (mix_2_2i_v, VAD_MIX_P_21G) X (mix_2_2i_vlr, VAD_MIX_P_21GG) X (mix_2_2i_vlrauto, VAD_MIX_P_21GG) \
    X (mix_2i_1, VAD_MIX_P_11) X (mix_2i_1_v, VAD_MIX_P_11G) X (mix_2i_1_vlr, VAD_MIX_P_11GG) X (mix_2i_1_vlrauto, VAD_MIX_P_11GG) \
    X (mix_2i_2, VAD_MIX_P_12) X (mix_2i_2_v, VAD_MIX_P_12G) X (mix_2i_2_vlr, VAD_MIX_P_12GG) X (mix_2i_2_vlrauto, VAD_MIX_P_12GG) \
    X (mix_ni1_1, VAD_MIX_P_NI) \
    X (mult_1_1, VAD_MIX_P_21) X (mult_ip_1_1, VAD_MIX_P_IP11) X (mult_ip_1_2, VAD_MIX_P_12) X (mult_ip_2_2, VAD_MIX_P_22) \
    X (clear, VAD_MIX_P_CLR) X (clear_nim, VAD_MIX_P_CLRNIM) \
    X (fill, VAD_MIX_P_S1G) X (fill_lr, VAD_MIX_P_S1GG) X (fill_lrauto, VAD_MIX_P_S1GG) \
    X (add_cst_1_1, VAD_MIX_P_S1G) X (add_cst_1_2, VAD_MIX_P_S2G) \
    X (linop_cst_1_1, VAD_MIX_P_LINOP) X (linop_cst_ip_1, VAD_MIX_P_S1GG) \
    X (add_sub_ip_2_2, VAD_MIX_P_ADDSUB) \
    X (sum_square_n_1, VAD_MIX_P_SQ) X (sum_square_n_1_v, VAD_MIX_P_SQG)

// The 25 kernels with an SSE version in the aligned table.
#define VAD_MIX_SIMD_LIST(X) \
    X (scale_1_v, VAD_MIX_P_S1G) X (scale_1_vlr, VAD_MIX_P_S1GG) X (scale_1_vlrauto, VAD_MIX_P_S1GG) \
    X (scale_2_v, VAD_MIX_P_S2G) X (scale_2_vlr, VAD_MIX_P_S2GG) \
    X (copy_1_1, VAD_MIX_P_11) X (copy_1_1_v, VAD_MIX_P_11G) X (copy_1_1_vlr, VAD_MIX_P_11GG) X (copy_1_1_vlrauto, VAD_MIX_P_11GG) \
    X (copy_2_1, VAD_MIX_P_21) X (copy_2_2_vlrauto, VAD_MIX_P_22GG) X (copy_xfade_2_1_vlrauto, VAD_MIX_P_21GG) \
    X (copy_mat_2_2_vlrauto, VAD_MIX_P_MATR) X (copy_2_2i, VAD_MIX_P_21) \
    X (mix_1_1, VAD_MIX_P_11) X (mix_1_1_v, VAD_MIX_P_11G) X (mix_1_1_vlrauto, VAD_MIX_P_11GG) \
    X (mix_2_1, VAD_MIX_P_21) X (mix_2_1_vlrauto, VAD_MIX_P_21GG) X (mix_2_2_vlrauto, VAD_MIX_P_22GG) \
    X (mix_mat_2_2_v, VAD_MIX_P_MAT) X (clear, VAD_MIX_P_CLR) X (add_sub_ip_2_2, VAD_MIX_P_ADDSUB) \
    X (sum_square_n_1, VAD_MIX_P_SQ) X (sum_square_n_1_v, VAD_MIX_P_SQG)
