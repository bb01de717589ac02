#pragma once

#include <initializer_list>
#include <vector>

class KALB_SHAPE_Store;
class SG;

// Selected-shape positions: with n shapes, shape k stands for k / (n - 1) on the MORPH port, the
// last shape at exactly 1 (also when it is the only one); without shapes the position is 0.
float SG_position_of_shape (int k, int n);

// The nearest shape to a MORPH position p among n shapes: p >= 1 gives n - 1, p <= 0 gives 0,
// otherwise floor((p + 0.5 / (n - 1)) * (n - 1)) limited to 0..n - 1; 0 for one shape or none.
int SG_shape_from_position (float p, int n);

// The shape a node has selected: SG_shape_from_position of its MORPH port value.
int SG_get_selected_shape (const SG* sg);

// True when order[0..count - 1] holds each of 0..n - 1 exactly once (count equal to n).
bool SG_is_shape_permutation (const int* order, int count, int n);

// The order of n shapes that moves the last one to position k and keeps the others in order.
std::vector<int> SG_order_moving_last_to (int k, int n);

// Puts the node's shapes into the given order (position j receives the shape at order[j]).
// Does nothing unless order is a permutation of the node's shapes. Returns whether it acted.
bool SG_apply_shape_order (SG* sg, const int* order, int count);

// A new shape of straight segments through the given points, bends at 0.5, 0.5.
KALB_SHAPE_Store* SG_make_straight_shape (std::initializer_list<float> xy);

// The start and end shapes of a start/end preset (0..6) or of a groove preset (0..3); the caller
// owns both. False, and nothing made, for any other preset number.
bool SG_make_start_end_preset (int preset, KALB_SHAPE_Store** start, KALB_SHAPE_Store** end);
bool SG_make_groove_preset (int preset, KALB_SHAPE_Store** start, KALB_SHAPE_Store** end);
