/*
 * Test helpers for the extended CIR model: a fixed valuation date, date grids counted in days from
 * it, a parameter builder with unit diagonal correlation whose rows are built per date by
 * hjm_test::rows_of, the closed-form CIR bond price for checking model results, and an accumulator
 * for antithetic Monte Carlo estimates.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "hjm_test_support.h"

namespace quvira::extended_cir_test
{
inline datetime const valuation{45658.0};
// Dates as whole days from the valuation date (ACT/365F).
inline datetime at_days(double days)
{
    return valuation + days;
}
inline std::vector<datetime> every(double days, int count, double from = 0.0)
{
    std::vector<datetime> out;
    // The loop is inclusive, so count+1 dates come out; every(30, 2) gives days 0, 30 and 60.
    for (int k = 0; k <= count; ++k)
        out.push_back(at_days(from + days * k));
    return out;
}

inline parameter_extended_cir constant_parameter(std::vector<double> const& kappa, std::vector<double> const& sigma,
                                                 std::vector<double> const& shift,
                                                 std::vector<datetime> const& dates = {valuation})
{
    size_t const   F = kappa.size();
    matrix<double> correlation(F, F);
    for (size_t f = 0; f < F; ++f)
        correlation(f, f) = 1.0;
    // The same date list serves all three date arguments, so every row lines up with one date.
    return parameter_extended_cir(hjm_test::rows_of(kappa, dates.size()), hjm_test::rows_of(sigma, dates.size()),
                                  hjm_test::rows_of(shift, dates.size()), correlation, dates, dates, dates,
                                  std::make_shared<day_count_convention const>());
}

// The classic CIR bond price exp(A(tau) - B(tau) y) of an undiscounted square-root factor.
struct cir
{
    double kappa, sigma, s;
    double gamma() const { return std::sqrt(kappa * kappa + 2 * sigma * sigma); }
    double B(double tau) const
    {
        // Using expm1 keeps B accurate when gamma*tau is small; B(0) is 0.
        double const g = gamma(), e = std::expm1(g * tau);
        return 2 * e / ((g + kappa) * e + 2 * g);
    }
    double A(double tau) const
    {
        double const g = gamma();
        return 2 * kappa * s / (sigma * sigma) *
               std::log(2 * g * std::exp((g + kappa) * tau / 2) / ((g + kappa) * std::expm1(g * tau) + 2 * g));
    }
};

// Mean and standard error of antithetic pair means.
struct pair_estimate
{
    double sum = 0.0, squares = 0.0;
    size_t count = 0;
    void   add(double a, double b)
    {
        // Each pair is averaged first, so count is the number of pairs and the error reflects the
        // variance of pair means.
        double const v = 0.5 * (a + b);
        sum += v;
        squares += v * v;
        ++count;
    }
    double mean() const { return sum / double(count); }
    // The variance is floored at zero because rounding can push squares/count below mean squared.
    double error() const { return std::sqrt(std::max(0.0, squares / double(count) - mean() * mean()) / double(count)); }
};
}  // namespace quvira::extended_cir_test
