/*
 * Builds the points of one space axis, either equally spaced or packed around a center by a sinh
 * map. Both factories check n and the bounds first, then pin the end points to the exact bounds so
 * that rounding cannot move them.
 */
#include "PDE/space_grid.h"

#include <cmath>
#include <utility>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/space_grid";

void check_bounds(char const* function, size_t n, double lower, double upper)
{
    if (n < 2)
        details::check_fail(function, kFile, __LINE__, make_check_message("a grid needs 2 points or more, got ", n));
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper))
        details::check_fail(function, kFile, __LINE__,
                            make_check_message("bounds must be finite with lower < upper, got [", lower, ", ", upper, "]"));
}
}  // namespace

space_grid::space_grid(std::vector<double> axis) : axis_(std::move(axis)) {}

space_grid space_grid::uniform(size_t n, double lower, double upper)
{
    check_bounds("uniform", n, lower, upper);
    std::vector<double> axis(n);
    // n >= 2 was checked, so n - 1 is never zero.
    double const        h = (upper - lower) / static_cast<double>(n - 1);
    for (size_t j = 0; j < n; ++j)
        axis[j] = lower + h * static_cast<double>(j);
    // lower + h (n - 1) can miss upper by rounding, so the last point is set exactly.
    axis.back() = upper;
    return space_grid(std::move(axis));
}

space_grid space_grid::concentrated(size_t n, double lower, double upper, double center, double width)
{
    check_bounds("concentrated", n, lower, upper);
    if (!(center >= lower && center <= upper))
        details::check_fail("concentrated", kFile, __LINE__,
                            make_check_message("center ", center, " lies outside [", lower, ", ", upper, "]"));
    if (!(width > 0.0) || !std::isfinite(width))
        details::check_fail("concentrated", kFile, __LINE__,
                            make_check_message("width must be positive and finite, got ", width));
    // Equal spacing in u = asinh((x - center) / width) packs the points where sinh is flat, near
    // the center; for example n = 3 on [-1, 1] with center 0 and width 1 gives u in {-0.88, 0,
    // 0.88} and x in {-1, 0, 1}.
    double const        u0 = std::asinh((lower - center) / width), u1 = std::asinh((upper - center) / width);
    std::vector<double> axis(n);
    // Tracks the node closest to center; on a tie the first such node is kept.
    size_t              nearest = 0;
    for (size_t j = 0; j < n; ++j)
    {
        double const u = u0 + (u1 - u0) * static_cast<double>(j) / static_cast<double>(n - 1);
        axis[j]        = center + width * std::sinh(u);
        if (std::fabs(axis[j] - center) < std::fabs(axis[nearest] - center))
            nearest = j;
    }
    axis.front()  = lower;
    axis.back()   = upper;
    axis[nearest] = center;
    return space_grid(std::move(axis));
}
}  // namespace quvira
