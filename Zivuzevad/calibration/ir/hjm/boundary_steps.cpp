/*
 * Implements the two in-place helpers that the boundary search steps with: a curvature-corrected
 * Newton step towards V = 0, and a projection of the state onto the gradient's line. Both write
 * only into vectors the caller owns.
 */
#include "Zivuzevad/calibration/ir/hjm/boundary_steps.h"

#include <cmath>
#include <limits>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Vectorization/size_check.h"

namespace quvira
{
namespace
{
constexpr double eps = std::numeric_limits<double>::epsilon();
using hjm_boundary::dot;
}  // namespace

double newton_step(vector<double>& d, vector<double> const& g, matrix<double> const& H, double v)
{
    double const r = std::sqrt(dot(g, g));
    // A vanishing or overflowing gradient norm returns before the size checks, so d keeps its old
    // contents and the caller is expected to skip the step.
    if (std::abs(r) < eps || std::abs(1.0 / r) < eps)
        return r;
    size_t const f = g.size();
    if (H.rows() != f || H.columns() != f)
        details::check_fail("newton_step", "Zivuzevad/calibration/ir/hjm/boundary_steps", __LINE__,
                            make_check_message("expected a ", f, " x ", f, " Hessian, got ", H.rows(), " x ",
                                               H.columns()));
    details::check_sizes(f, d.size(), details::compound_assignment_check_line);

    // Worked case with H = 0: g = (3, 4) and v = 1 give r = 5 and a = 5.2, so d = (15.6, 20.8) and
    // d.d = 676. The rescale 5.2 / 676 then yields (0.12, 0.16), which is v g / r^2.
    double const a = r + 1.0 / r;
    double const b = v * (1.0 - 1.0 / (r * r)) / r;
    for (size_t i = 0; i < f; ++i)
    {
        double hg = 0.0;
        for (size_t j = 0; j < f; ++j)
            hg += H(i, j) * g[j];
        d[i] = a * g[i] + b * hg;
    }
    // The curvature term can turn d against g, and subtracting it would then move V away from
    // zero. In that case the first-order step along g is used.
    if (dot(d, g) <= 0.0)
    {
        double const plain = v / (r * r);
        for (size_t i = 0; i < f; ++i)
            d[i] = plain * g[i];
    }
    else
    {
        double const scale = a * v / dot(d, d);
        for (size_t i = 0; i < f; ++i)
            d[i] *= scale;
    }
    return r;
}

void project_onto(vector<double>& y, vector<double> const& n)
{
    double const q = dot(n, n);
    if (std::abs(q) < eps)
        return;
    details::check_sizes(n.size(), y.size(), details::compound_assignment_check_line);
    // p is the coefficient of n in y's projection. For example, n = (1, 0) and y = (2, 3) give p =
    // 2 and y = (2, 0).
    double const p = dot(n, y) / q;
    for (size_t i = 0, size = n.size(); i < size; ++i)
        y[i] = p * n[i];
}
}  // namespace quvira
