#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector_math.h"

namespace quvira::cheyette_swaption_details
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption";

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
