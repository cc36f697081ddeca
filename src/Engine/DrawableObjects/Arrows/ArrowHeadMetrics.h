#pragma once

// The sizes of the standard arrow head that an arrow stroke draws, from the arrow's line width. Head
// width and length are in path units; the half angle between a side and the path is in degrees. The
// single-precision steps are part of the results.
namespace ArrowHeadMetrics {

// Head kinds an arrow stroke carries at each end.
inline constexpr int kNoHead = 0;
inline constexpr int kStandardHead = 1;

struct HeadSize {
    double width = 0.0;
    double length = 0.0;
};

// s = ((w − 1.5) × 0.4 + 1.5) × 6: the width is s and the length the larger of s and 10.
HeadSize standardHeadForStrokeWidth(double strokeWidth);

// How much of the path a head of the kind covers, so the shaft ends inside it: 0.9 head lengths for the
// standard head, nothing for no head (or an unknown kind).
double trimLengthForKind(int kind, double headLength);

struct HeadSides {
    float angle = 0.0F; // degrees each side lies off the path
    float side = 0.0F;  // length of each side from the tip
};

// Half of atan2(width, length) in degrees, and the hypotenuse of width and length.
HeadSides sidesForHead(double width, double length);

} // namespace ArrowHeadMetrics
