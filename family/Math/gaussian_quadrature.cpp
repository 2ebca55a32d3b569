#include "Math/gaussian_quadrature.h"

#include <cmath>

#include <Eigen/Eigenvalues>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Vectorization/size_check.h"

namespace quvira
{
namespace
{
// The orthonormal Hermite polynomial of degree n at x and its derivative, by the three-term recurrence.
void orthonormal_hermite(int n, double x, double& value, double& derivative)
{
    double p_previous = 0.0;
    double p          = 0.7511255444649425;  // pi^(-1/4)
    for (int j = 1; j <= n; ++j)
    {
        double const next = x * std::sqrt(2.0 / j) * p - std::sqrt((j - 1.0) / j) * p_previous;
        p_previous        = p;
        p                 = next;
    }
    value      = p;
    derivative = std::sqrt(2.0 * n) * p_previous;
}

void prepare(vector<double>& v, size_t n)
{
    if (v.data() == nullptr)
        v.resize(n);
    else
        details::check_sizes(n, v.size(), details::assignment_check_line);
}
}  // namespace

void gaussian_quadrature::gauss_hermite_coefficients(int n, vector<double>& nodes, vector<double>& weights,
                                                     bool increasing, double tolerance, int max_iterations)
{
    if (n < 0)
        details::check_fail("gauss_hermite_coefficients", "Math/gaussian_quadrature", __LINE__,
                            make_check_message("the number of points must not be negative, but is ", n));
    if (n == 0)
        return;
    auto const count = static_cast<size_t>(n);
    prepare(nodes, count);
    prepare(weights, count);

    Eigen::VectorXd diagonal = Eigen::VectorXd::Zero(n);
    Eigen::VectorXd sub(n > 1 ? n - 1 : 0);
    for (int i = 1; i < n; ++i)
        sub(i - 1) = std::sqrt(0.5 * i);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
    solver.computeFromTridiagonal(diagonal, sub, Eigen::EigenvaluesOnly);
    Eigen::VectorXd const& roots = solver.eigenvalues();  // increasing

    for (int i = 0; i < n; ++i)
    {
        // The rule is symmetric: polish the non-negative half and mirror it, so that the middle node of an
        // odd rule is exactly 0 and mirrored nodes are exact negatives.
        int const mirror = n - 1 - i;
        if (i < mirror)
            continue;
        double x = i == mirror ? 0.0 : roots(i);
        double value = 0.0, derivative = 0.0;
        for (int it = 0; i != mirror && it < max_iterations; ++it)
        {
            orthonormal_hermite(n, x, value, derivative);
            double const step = value / derivative;
            x -= step;
            if (std::abs(step) <= tolerance * std::abs(x))
                break;
        }
        orthonormal_hermite(n, x, value, derivative);
        double const w = 2.0 / (derivative * derivative);
        auto const   upper    = static_cast<size_t>(increasing ? i : mirror);
        auto const   lower    = count - 1 - upper;
        nodes[upper]          = x;
        nodes[lower]          = -x;
        weights[upper]        = w;
        weights[lower]        = w;
    }
}
}  // namespace quvira
