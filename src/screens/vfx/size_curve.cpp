/*
 * Samples a size curve by scanning its points, which must be in ascending x order.
 */
#include "screens/vfx/size_curve.h"

#include <cstddef>

double SizeCurve::sample(double x) const {
  if (_points.empty()) return 1.0;
  if (x <= _points.front().first) return _points.front().second;
  for (size_t i = 1; i < _points.size(); ++i) {
    const auto& p = _points[i - 1];
    const auto& q = _points[i];
    if (x <= q.first) {
      const double span = q.first - p.first;
      // Points sharing one x have no width to divide by, so the later value applies.
      const double t = span <= 0 ? 1.0 : (x - p.first) / span;
      return p.second + (q.second - p.second) * (3 * t * t - 2 * t * t * t);
    }
  }
  return _points.back().second;
}
