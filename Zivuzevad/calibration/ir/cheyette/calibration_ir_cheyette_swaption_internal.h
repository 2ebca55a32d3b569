#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector_math.h"

namespace quvira::cheyette_swaption_details
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption";

// The mixture's part of a price at total variance V of the state ratio, the rest being the skew-free price. The
// mixture's nodes r lie near 1/V and enter its discount factors squared, so its digits go as V falls: 1 from
// mixture_from up, 0 at and below gaussian_below (and for a V that is not positive), a smooth step in log V between.
// At gaussian_below the skew moves a price by about sqrt(V) of itself, far below a hundredth of a basis point.
inline constexpr double mixture_from = 1e-10, gaussian_below = 1e-12;
inline double mixture_share(double V)
{
    if (V >= mixture_from)
        return 1.0;
    if (!(V > gaussian_below))
        return 0.0;
    double const t = std::log(V / gaussian_below) / std::log(mixture_from / gaussian_below);
    return t * t * (3.0 - 2.0 * t);
}

// The conditional discount factors of a node x: D_j(y) = P_j exp(L_j(y)), L_j(y) = (G_j - G_0) - y Delta_j / 2,
// Delta_j = (G_j + x)^2 - (G_0 + x)^2.
class conditional_factors
{
public:
    conditional_factors(matrix<double> const& G, std::vector<double> const& P, double x)
        : G_(G), P_(P), delta_(P.size()), factors_(P.size())
    {
        double const m0 = G(0, 0) + x;
        for (size_t j = 0; j < P.size(); ++j)
            delta_[j] = (G(j, 0) + x) * (G(j, 0) + x) - m0 * m0;
    }

    double exponent(size_t j, double y) const { return (G_(j, 0) - G_(0, 0)) - 0.5 * y * delta_[j]; }

    // The factors at y, in place, with one vector exponential.
    std::vector<double> const& at(double y)
    {
        for (size_t j = 0; j < P_.size(); ++j)
            factors_[j] = exponent(j, y);
        vector_math::exp(factors_.data(), factors_.data(), factors_.size());
        for (size_t j = 0; j < P_.size(); ++j)
            factors_[j] *= P_[j];
        return factors_;
    }
    std::vector<double> const& factors() const { return factors_; }
    double                     delta(size_t j) const { return delta_[j]; }

private:
    matrix<double> const&      G_;
    std::vector<double> const& P_;
    std::vector<double>        delta_, factors_;
};
}  // namespace quvira::cheyette_swaption_details
