/*
 * Prices one swap's rate over the exercise side of a linearised boundary, for the caller to weight
 * into the spread option. The gradient at the boundary point `x` fixes the half space's unit
 * normal. The annuity is expanded around the reference point `X`. Each floating cash flow's tilted
 * Gaussian integral over that half space is then summed and divided by the expanded annuity's
 * constant.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option_internal.h"

namespace quvira
{
using namespace hjm_spread_details;

// The swap rate's part of the option: sum over floating periods of the cash flows' Gaussian integrals over the
// exercise side, each tilted by its bond's measure change, divided by the annuity's re-centred constant.
double calibration_ir_hjm_spread_option::swap_option_term(matrix<double> const& D, vector<double> const& x,
                                                          vector<double> const& X, vector<double> const& gradient,
                                                          std::shared_ptr<interest_rate_swap const> const& swap,
                                                          bool is_call) const
{
    size_t const n    = x.size();
    double const norm = std::sqrt(dot(gradient, gradient, gradient.size()));
    // With a vanishing gradient there is no exercise half space, so the term is 0.0.
    if (norm < std::numeric_limits<double>::epsilon())
        return 0.0;
    vector<double> e(gradient.size());
    // Flipping the normal for a put turns the same half-space integrals onto the put's exercise
    // side.
    double const   scale = (is_call ? 1.0 : -1.0) / norm;
    for (size_t k = 0; k < e.size(); ++k)
        e[k] = scale * gradient[k];

    vector<double>     g(n);
    matrix<double>     H(n, n);
    tensor<double>     T({n, n, n});
    // The expansion is centred at the reference point, not the root, so A0 = A exp(g.X).
    double const       A0 = annuity_approximation(T, H, g, X, D, swap);
    boundary_integrals W(H, T, e, x, X);

    auto const& P0  = swap->dfs();
    auto const& S   = swap->float_start_index();
    auto const& E   = swap->float_end_index();
    auto const& Pay = swap->float_pay_index();
    // 0.5 (|row - g|^2 - |row|^2): the log of a bond's measure change into the expanded annuity's.
    auto const tilt = [&](size_t j) {
        // With one factor, D(j, 0) = 0.2 and g = 0.1, this gives 0.5 (0.01 - 0.04) = -0.015.
        double sum = 0.0;
        for (size_t k = 0; k < n; ++k)
            sum += (D(j, k) - g[k]) * (D(j, k) - g[k]) - D(j, k) * D(j, k);
        return 0.5 * sum;
    };
    auto const shifted = [&](size_t j) { return [&, j](size_t k) { return D(j, k) - g[k]; }; };

    double acc = 0.0;
    for (size_t i = 0; i < Pay.size(); ++i)
    {
        size_t const s = S[i], t = E[i], p = Pay[i];
        double const F_P = std::exp(tilt(p));
        double const W_P = W(shifted(p), true);
        double const tau = swap->float_leg_instrument()->dcf(i);
        // When payment falls on the period end, the end bond cancels, leaving P_s - P_p, each
        // integrated to third order.
        if (p == t)
        {
            double const F_S = std::exp(tilt(s));
            acc += tau * (P0[s] * F_S * W(shifted(s), true) - P0[p] * F_P * W_P);
            continue;
        }
        // Otherwise the start bond paid at p uses the combined row, and its integral is taken only
        // to second order.
        auto const b   = [&](size_t k) { return D(s, k) + D(p, k) - D(t, k) - g[k]; };
        double     b2  = 0.0;
        for (size_t k = 0; k < n; ++k)
            b2 += b(k) * b(k);
        double const F_B = std::exp(0.5 * (squared_row(D, t) + b2 - squared_row(D, s) - squared_row(D, p)));
        acc += (tau * P0[p]) * ((P0[s] / P0[t]) * F_B * W(b, false) - F_P * W_P);
    }
    return acc / A0;
}
}  // namespace quvira
