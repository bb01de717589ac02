/*
 * Turns a parameter index into the rectangle its control occupies, as fractions of the module, by
 * pure arithmetic with no state kept between calls. The table row supplies the column count, the
 * arrangement and the indices of the two special controls, the on-switch and Dry/Wet; the module
 * width divided by the column count gives the step that every x position is built from.
 * Arrangement 1 is a single row, 2 stacks two controls in a column, and other values stack four.
 * Type 17 also widens the spacing between its groups through a gap factor, which the rectangle
 * code scales by the column step.
 */
#include "engine/slot/FX_Layout.h"

namespace
{
// The step is this width divided by N, so column N lies exactly this far right of column 0
// whatever N is. With the ordinary margin, a Dry/Wet placed at column N is therefore centred at
// 0.82728 + 0.36 * 0.127 = 0.873 in every such table.
constexpr float kModuleWidth = 0.82728f;  // shared by the N columns
// Replaces kMargin for the on-switch only. The formulas use 1.06 m - 0.7 m = 0.36 m, so the
// switch's column starts at about 0.028 where the other controls' columns start at about 0.046.
constexpr float kOnSwitchMargin = 0.0777f;
constexpr float kMargin = 0.127f;
constexpr float kSmallWidth = 0.04587156f;
// Half of kSmallWidth, subtracted to centre a narrow control on its column; change the two
// together or the controls shift sideways.
constexpr float kSmallHalf = 0.02293578f;
constexpr float kQuadWidth = 0.026605505f;
constexpr float kQuadHalf = 0.0066513764f;

// g by pair of indices (index / 2) for type 17: within each group of four indices from index 2 the
// first pair gets 2k and the second 2k - 1.7; indices 34..37 give 17 and 38 on 19.
constexpr float kZiroGap[] = { 0.0f,  2.0f,  0.3f,  4.0f,  2.3f,  6.0f,  4.3f,  8.0f,  6.3f, 10.0f,
                               8.3f, 12.0f, 10.3f, 14.0f, 12.3f, 16.0f, 14.3f, 17.0f, 17.0f };
} // namespace

// Looks the factor up by pair, so indices 2 and 3 share one value. The result is not a distance
// yet: FX_control_rect multiplies it by the column step and 0.0777.
float FX_gap_factor (int type, int index)
{
    // The negative check has to come before the division: -2 / 2 is -1, which would read in front
    // of the array.
    if (type != 17 || index < 0)
        return 0.0f;
    const int pair = index / 2;
    // The bound follows the array's own length, 19 pairs for indices 0 to 37. Index 38 gives pair
    // 19 and takes the constant, as does anything higher, so a longer array also moves the point
    // where the constant starts.
    return pair < (int) (sizeof (kZiroGap) / sizeof (kZiroGap[0])) ? kZiroGap[pair] : 19.0f;
}

// Works out the step, the margin and the gap first, then picks one of four formulas by arrangement
// and by whether the control is special. The index is not checked against the table's row count,
// so an index past the end still yields a rectangle further right. `table` and `type` are separate
// arguments and must belong together, because `type` alone decides the gap.
FX_RECT FX_control_rect (const FX_TYPE_PARAMS& table, int type, int index)
{
    const int n = table.columns;
    // One column step, for example 0.82728 / 12 = 0.06894 for type 61. The column count must be
    // above zero, since every x position depends on this quotient.
    const float u = kModuleWidth / (float) n;
    // A table without these controls stores -1 for them, as FX_UNUSED_TYPE_PARAMS does, and a
    // valid index then never matches.
    const bool onSwitch = index == table.on_switch;
    const bool dryWet = index == table.dry_wet;
    const float m = onSwitch ? kOnSwitchMargin : kMargin;
    // The shift is proportional to the step, so it scales with the column count: index 6 of type
    // 17 has factor 4 and moves by 4 * 0.0777 = 0.3108 of a step. Only the two stacked formulas at
    // the end add it; the single-row cells and the separately placed on-switch and Dry/Wet ignore
    // it.
    const float g = FX_gap_factor (type, index) * u * 0.0777f;

    // In arrangement 2 the on-switch and Dry/Wet leave the stacked grid and get a column of their
    // own at either end. In the four-row arrangement they fail this test and stay in the grid at
    // their index, where the on-switch still keeps its smaller margin.
    if (table.rows_arrangement == 1 || ((onSwitch || dryWet) && table.rows_arrangement == 2))
    {
        // The on-switch goes to column 0 and Dry/Wet to column N, whatever their indices. The
        // others follow their index from the table's first column: in type 76 (16 columns, first
        // column 1) index 12 is the switch at 0, index 11 is Dry/Wet at 16, and index 13 lands in
        // column 14. The first column matters only in arrangement 1, because in arrangement 2 just
        // the two special controls get here.
        const int c = onSwitch ? 0 : (dryWet ? n : index + table.first_column);
        // A single-row control fills its whole step, so neighbouring columns touch. For type 61,
        // index 0 is in column 1: centre 0.0457 + 0.0689 = 0.1147, left edge about 0.0802. The
        // height of 0.85 is centred, running from 0.075 to 0.925.
        if (table.rows_arrangement == 1)
            return { 1.06f * m + (float) c * u - 0.7f * m - u / 2.0f, 0.5f - 0.425f, u, 0.85f };
        // The two end controls of a two-row module are narrow and vertically centred, from 0.25 to
        // 0.75, so they stand between the rows instead of belonging to one.
        return { 1.06f * m + (float) c * u - 0.7f * m - kSmallHalf, 0.5f - 0.25f, kSmallWidth, 0.5f };
    }
    // Even indices take the upper half and odd ones the lower, and each pair moves two steps
    // right, starting at step 2 so that column 0 stays free for the on-switch. For type 64 (16
    // columns, step 0.0517) index 5 is in pair column 3: centre 0.0457 + 6 * 0.0517 = 0.356, left
    // edge about 0.333, y 0.5.
    if (table.rows_arrangement == 2)
        return { 1.06f * m + 2.0f * u * (float) (index / 2 + 1) - 0.7f * m + g - kSmallHalf,
                 0.5f * (float) (index % 2), kSmallWidth, 0.5f };
    // Four controls share a column and each group of four advances four steps, so index 5 is in
    // the second group (8 steps) on the second row. Rows are 0.24 apart but 0.29 high, so vertical
    // neighbours overlap by 0.05; the second row starts at 0.24 - 0.0125 = 0.2275.
    return { 1.06f * m + 4.0f * u * (float) (index / 4 + 1) - 0.7f * m + g - kQuadHalf,
             0.24f * (float) (index % 4) + 0.06f - 0.0725f, kQuadWidth, 0.29f };
}
