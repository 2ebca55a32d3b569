#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/math/quadrature/gauss.hpp>

// One HJM factor with a mean-reversion speed, in long double from its parameters: speed a0 and volatility s0 up to
// `change` years, a1 and s1 after. Closed forms of D and I, and the step integrals behind sv, mm and the weight
// I(T) sv - mm by Gauss-Legendre quadrature on pieces short enough for the exponentials (exact to long double).
namespace quvira::hjm_test
{
using real = long double;

// (1 - e^{-a h}) / a, the integral of e^{-a u} over [0, h].
inline real decayed_length(real a, real h)
{
    return a == 0 ? h : -std::expm1(-a * h) / a;
}

struct factor_path
{
    real a0, s0, a1, s1, change;

    real speed(real t) const { return t <= change ? a0 : a1; }
    real volatility(real t) const { return t <= change ? s0 : s1; }
    real decay(real t) const
    {
        return t <= change ? std::exp(-a0 * t) : std::exp(-a0 * change - a1 * (t - change));
    }
    real integral(real t) const
    {
        if (t <= change)
            return decayed_length(a0, t);
        return decayed_length(a0, change) + decay(change) * decayed_length(a1, t - change);
    }
    // (I(T) - I(t)) / D(t) for t <= T, a sum of positive pieces.
    real ahead(real t, real T) const
    {
        if (T <= change || t >= change)
            return decayed_length(speed(T), T - t);
        return decayed_length(a0, change - t) + std::exp(-a0 * (change - t)) * decayed_length(a1, T - change);
    }

    template <typename F>
    real integrate(F f, real t0, real t1) const
    {
        std::vector<real> ends{t0, t1};
        if (t0 < change && change < t1)
            ends.insert(ends.begin() + 1, change);
        real const longest = std::min<real>(0.25L, 0.5L / std::max({a0, a1, real(1e-3)}));
        real       sum     = 0;
        for (size_t p = 0; p + 1 < ends.size(); ++p)
        {
            auto const pieces = static_cast<int>(std::ceil((ends[p + 1] - ends[p]) / longest));
            real const h      = (ends[p + 1] - ends[p]) / pieces;
            for (int i = 0; i < pieces; ++i)
                sum += boost::math::quadrature::gauss<real, 20>::integrate(f, ends[p] + i * h,
                                                                           ends[p] + (i + 1) * h);
        }
        return sum;
    }

    struct step_values
    {
        real sv, mm, gap;  // gap = I(T) sv - mm
    };
    // The step (t0, t1] seen from T >= t1: sv^2 = int sigma^2 / D^2, mm^2 = int sigma^2 I^2 / D^2 and the gap as
    // int sigma^2 (I(T)^2 - I(s)^2) / D(s)^2 over I(T) sv + mm, its integrand (I(T) - I(s)) / D(s) from `ahead`.
    step_values step(real t0, real t1, real T) const
    {
        auto const sv2 = integrate([&](real s) { return std::pow(volatility(s) / decay(s), 2); }, t0, t1);
        auto const mm2 =
            integrate([&](real s) { return std::pow(volatility(s) * integral(s) / decay(s), 2); }, t0, t1);
        auto const numerator = integrate(
            [&](real s) {
                real const g = ahead(s, T), D = decay(s);
                return volatility(s) * volatility(s) * g * (2 * integral(s) + D * g) / D;
            },
            t0, t1);
        real const sv = std::sqrt(sv2), mm = std::sqrt(mm2);
        return {sv, mm, numerator / (integral(T) * sv + mm)};
    }
};
}  // namespace quvira::hjm_test
