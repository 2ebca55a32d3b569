#include <algorithm>
#include <cmath>
#include <vector>

#include "Math/root_finding_algorithms.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"

namespace quvira
{
namespace
{
double normal_cdf(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}
}  // namespace

// Without skew the factor state x at the expiry is normal of variance v, with mean -G_j v under the measure of the
// bond to swap date j, and the swap is worth sum_j c_j P_j exp(-(G_j - G_0) x - (G_j^2 - G_0^2) v / 2) there: it
// crosses zero once, at x*, and each term is priced on its side of x* (Jamshidian).
double calibration_ir_cheyette_swaption::gaussian_price(double K, matrix<double> const& G, double v) const
{
    auto const&               swap = *swaption_->swap();
    auto const&               P    = swap.dfs();
    double const              side = swaption_->is_call() ? 1.0 : -1.0;
    double const              intrinsic = swap.annuity() * std::max(side * (swap.swap_rate() - K), 0.0);
    std::vector<double> const c         = swap_coefficients(K);
    if (!(v > 0.0))
        return intrinsic;
    size_t const        N  = P.size();
    double const        G0 = G(0, 0);
    std::vector<double> terms(N);
    auto const          value = [&](double x) {
        double sum = 0.0;
        for (size_t j = 0; j < N; ++j)
        {
            terms[j] = c[j] * P[j] * std::exp(-(G(j, 0) - G0) * x - 0.5 * (G(j, 0) - G0) * (G(j, 0) + G0) * v);
            sum += terms[j];
        }
        return sum;
    };
    // A bracket from the state's own spread outwards; without a sign change the option is always or never
    // exercised.
    double const deviation = std::sqrt(v);
    double       width     = deviation;
    while (std::isfinite(width) && !(value(-width) * value(width) < 0.0))
        width *= 2.0;
    if (!std::isfinite(width))
        return intrinsic;
    double x = 0.0;
    root_finding_algorithms::brent(value, -width, width, x, 0.0, 1e-14 * swap.annuity(), 1e-15, 200);
    double slope = 0.0;
    value(x);
    for (size_t j = 0; j < N; ++j)
        slope -= (G(j, 0) - G0) * terms[j];
    // The exercise side: beyond x* when the option's value rises with x.
    double const beyond = side * slope > 0.0 ? 1.0 : -1.0;
    double       price  = 0.0;
    for (size_t j = 0; j < N; ++j)
        price += side * c[j] * P[j] * normal_cdf(-beyond * (x + G(j, 0) * v) / deviation);
    return std::max(price, 0.0);
}
}  // namespace quvira
