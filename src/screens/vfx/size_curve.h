#pragma once
// A size factor over a particle's life: points joined by smooth steps with a
// flat slope at every point; before the first point the first value, after
// the last the last value.
#include <utility>
#include <vector>

class SizeCurve {
 public:
  SizeCurve() = default;
  explicit SizeCurve(std::vector<std::pair<double, double>> points) : _points(std::move(points)) {}
  double sample(double x) const;
  const std::vector<std::pair<double, double>>& points() const { return _points; }

 private:
  std::vector<std::pair<double, double>> _points;
};
