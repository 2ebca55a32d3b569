/*
 * Shared helpers for the hybrid equity-and-rates tests. Dates are day offsets from one fixed
 * valuation date, measured by a shared day count. Two builders make Markovian HJM parameters and
 * correlation matrices whose off-diagonal entries are all equal. forward_variances gives reference
 * total variances: it builds a model_markovian_hjm on the test dates and sums the variance
 * identity from that model's integral_decay and incremental volatility tables. The captured_log
 * alias lets tests in this namespace collect log lines.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "support/captured_log.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::hybrid_test
{
// Dates as whole days from a fixed valuation date; ACT/365F turns them into exact fractions.
inline datetime const valuation{45658.0};
inline datetime       day(double days)
{
    // Adds the offset to the serial value, so day(365) lies 365 days after valuation, and a
    // fractional offset passes through unchanged.
    return datetime(valuation.value() + days);
}
inline std::vector<datetime> grid(std::vector<double> const& days)
{
    std::vector<datetime> out;
    for (double d : days)
        out.push_back(day(d));
    return out;
}
inline std::shared_ptr<day_count_convention const> act365()
{
    // Each call makes a new default-constructed convention, shared by pointer with every parameter
    // built here.
    return std::make_shared<day_count_convention const>();
}

// Per-factor decays and volatilities, one row per date of `dates`, and the given correlation.
inline std::shared_ptr<parameter_markovian_hjm const> hjm(std::vector<std::vector<double>> const& decays,
                                                          std::vector<std::vector<double>> const& volatilities,
                                                          matrix<double> const&                   correlation,
                                                          std::vector<datetime> const&            decays_dates,
                                                          std::vector<datetime> const&            volatilities_dates,
                                                          parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED)
{
    // Sizes the matrix from the row count and the first row's width, so the list must be non-empty
    // and no row may be wider than the first.
    auto table = [](std::vector<std::vector<double>> const& rows) {
        matrix<double> m(rows.size(), rows.front().size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                m(r, c) = rows[r][c];
        return m;
    };
    // Decay and volatility rows are dated separately, and the day count is always act365(), so
    // tests only choose the type.
    return std::make_shared<parameter_markovian_hjm const>(table(decays), table(volatilities), correlation,
                                                           decays_dates, volatilities_dates, act365(), type);
}

inline matrix<double> unit_correlation(size_t n, double rho)
{
    // Every entry starts at rho and the diagonal is then set to one, so unit_correlation(2, -0.4)
    // gives {{1, -0.4}, {-0.4, 1}}.
    matrix<double> c(n, n, rho);
    for (size_t i = 0; i < n; ++i)
        c(i, i) = 1.0;
    return c;
}

// The total variance of every grid date for per-interval asset volatilities sigma (row 0 unused), from
// the variance identity summed forward over the HJM model's tables:
//   sum_{k<=i} x'Cx + s_k^2 sum(A) + 2 s_k sum(B x),  x[b] = I_b(t_i) sv_kb - mm_kb,  s_k = sigma_k sqrt(dt_k).
inline std::vector<double> forward_variances(parameter_markovian_hjm const& parameters, matrix<double> const& A,
                                             matrix<double> const& B, std::vector<datetime> const& dates,
                                             std::vector<double> const& sigma)
{
    // The covariance flag is false and there are no extra dates, so the model's tables are indexed
    // by position in dates; row k covers the step that ends at dates[k].
    model_markovian_hjm const model(parameters, valuation, dates, false, {});
    size_t const              n = parameters.number_of_factors();
    double                    sum_a = 0.0;
    // A enters only through the total of its entries, which scales every step's asset variance.
    for (double a : A)
        sum_a += a;
    std::vector<double> out(dates.size(), 0.0);
    for (size_t i = 1; i < dates.size(); ++i)
    {
        vector<double> I;
        model.integral_decay(dates[i], I);
        for (size_t k = 1; k <= i; ++k)
        {
            // Scales the yearly volatility to the step length: 0.2 over 91 days gives 0.2 *
            // sqrt(91/365) ≈ 0.0999, and over a full 365 days stays 0.2.
            double const s = sigma[k] * std::sqrt((dates[k] - dates[k - 1]) / 365.0);
            std::vector<double> x(n);
            for (size_t b = 0; b < n; ++b)
                x[b] = I[b] * model.incremental_volatility_sv()(k, b) - model.incremental_volatility_mm()(k, b);
            for (size_t b = 0; b < n; ++b)
                for (size_t c = 0; c < n; ++c)
                    out[i] += x[b] * parameters.correlation()(b, c) * x[c];
            out[i] += s * s * sum_a;
            // Each row of B adds its own cross term, so several asset rows all add into the one
            // variance.
            for (size_t a = 0; a < B.rows(); ++a)
                for (size_t b = 0; b < n; ++b)
                    out[i] += 2.0 * s * B(a, b) * x[b];
        }
    }
    return out;
}

using quvira::captured_log;
}  // namespace quvira::hybrid_test
