#pragma once

#include <cstddef>
#include <vector>

namespace quvira
{
// The points of one space dimension of a PDE solver, in the order the solver stores its values.
class space_grid
{
public:
    space_grid() = default;
    explicit space_grid(std::vector<double> axis);

    // n equally spaced points from lower to upper (n >= 2, lower < upper, both finite).
    static space_grid uniform(size_t n, double lower, double upper);
    // n points from lower to upper, dense around `center` and sparse towards the ends: x = center +
    // width sinh(u) with u equally spaced. A smaller width concentrates more; the node nearest the center
    // is moved onto it, so that a solution can be read there. center must lie in [lower, upper], width > 0.
    static space_grid concentrated(size_t n, double lower, double upper, double center, double width);

    size_t                     size() const { return axis_.size(); }
    std::vector<double> const& axis() const { return axis_; }

private:
    std::vector<double> axis_;
};
}  // namespace quvira
