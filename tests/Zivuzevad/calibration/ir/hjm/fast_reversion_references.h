#pragma once

#include <cmath>
#include <vector>

#include "Vectorization/matrix.h"
#include "calibration_fixture.h"
#include "swaption_references.h"

// Independent references at any speed and strike, from the textbook's closed forms: the tables play no part.
namespace quvira::calibration_test
{
// The one-factor (Hull-White) payer at any strike: with y ~ N(0, V) the state at expiry and bond i = P_i/P_0
// exp(-B_i y - B_i^2 V / 2) (V and B as `model` gives them), the payoff (1 - sum c_i bond_i)+ is integrated exactly between the roots in y of its inside (found on a
// grid of V's standard deviations), each piece a sum of normal distributions. Jamshidian's split needs positive
// coupons; this does not.
inline double one_factor_payer(interest_rate_swap const& swap, double K, jamshidian const& model)
{
    auto const&         dates = swap.all_dates();
    auto const&         P0    = swap.dfs();
    double const        T = years(dates[0]), s = std::sqrt(model.variance(T));
    size_t const        n = dates.size();
    std::vector<double> c(n, 0.0), b(n, 0.0);
    for (size_t i = 1; i < n; ++i)
    {
        c[i] = K * swap.fixed_leg_instrument()->dcf(i - 1) + (i + 1 == n ? 1.0 : 0.0);
        b[i] = model.B(T, years(dates[i]));
    }
    auto const inside = [&](double z) {  // z = y / s
        double sum = 1.0;
        for (size_t i = 1; i < n; ++i)
            sum -= c[i] * P0[i] / P0[0] * std::exp(-b[i] * s * z - 0.5 * b[i] * b[i] * s * s);
        return sum;
    };
    // E[(1 - sum c_i bond_i) 1{l < z < u}] with z standard normal.
    auto const piece = [&](double l, double u) {
        double sum = normal_cdf(u) - normal_cdf(l);
        for (size_t i = 1; i < n; ++i)
            sum -= c[i] * P0[i] / P0[0] * (normal_cdf(u + b[i] * s) - normal_cdf(l + b[i] * s));
        return sum;
    };
    double const        step = 1.0 / 64.0, edge = 40.0;
    std::vector<double> ends{-edge};
    for (double z = -edge; z < edge; z += step)
        if ((inside(z) > 0.0) != (inside(z + step) > 0.0))
        {
            double lo = z, hi = z + step;
            for (int i = 0; i < 100; ++i)
            {
                double const mid = 0.5 * (lo + hi);
                ((inside(mid) > 0.0) == (inside(lo) > 0.0) ? lo : hi) = mid;
            }
            ends.push_back(0.5 * (lo + hi));
        }
    ends.push_back(edge);
    double price = 0.0;
    for (size_t e = 0; e + 1 < ends.size(); ++e)
        if (inside(0.5 * (ends[e] + ends[e + 1])) > 0.0)
            price += piece(ends[e], ends[e + 1]);
    return P0[0] * price;
}

// The loadings of the swap's dates on independent normals at its expiry T under constant speeds a and volatilities
// s with correlation rho (G2++ from the textbook, so the tables play no part): row i = B_i' L, B_if = (1 -
// e^{-a_f (T_i - T)}) / a_f, L L' = the covariance of the short-rate factors at T, rho_fg s_f s_g (1 -
// e^{-(a_f + a_g) T}) / (a_f + a_g).
inline matrix<double> g2_loadings(interest_rate_swap const& swap, std::vector<double> const& a,
                                  std::vector<double> const& s, double rho)
{
    auto const mean = [](double speed, double t) { return speed == 0.0 ? t : -std::expm1(-speed * t) / speed; };
    auto const&  dates = swap.all_dates();
    double const T     = years(dates[0]);
    double const c00 = s[0] * s[0] * mean(2 * a[0], T), c11 = s[1] * s[1] * mean(2 * a[1], T);
    double const c01 = rho * s[0] * s[1] * mean(a[0] + a[1], T);
    double const l00 = std::sqrt(c00), l10 = c01 / l00, l11 = std::sqrt(c11 - l10 * l10);
    matrix<double> D(dates.size(), 2);
    for (size_t i = 0; i < dates.size(); ++i)
    {
        double const b0 = mean(a[0], years(dates[i]) - T), b1 = mean(a[1], years(dates[i]) - T);
        D(i, 0)         = b0 * l00 + b1 * l10;
        D(i, 1)         = b1 * l11;
    }
    return D;
}
}  // namespace quvira::calibration_test
