#pragma once
// Directions and distances in battle coordinates: degrees, counter-clockwise, y down.
#include <cmath>

namespace gloam {

constexpr double kPi = 3.14159265358979323846;
inline double rad(double deg) { return deg * kPi / 180; }
inline double point_direction(double x1, double y1, double x2, double y2) {
    double d = std::atan2(-(y2 - y1), x2 - x1) * 180 / kPi;
    return d < 0 ? d + 360 : d;
}
inline double point_distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
// The shortest turn from angle a to angle b, in (-180, 180].
inline double angle_difference(double b, double a) {
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

}  // namespace gloam
