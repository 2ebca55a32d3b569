#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::hjm_test
{
// Dates as year offsets from a fixed valuation date: ACT/365F turns whole days into exact fractions.
inline datetime const valuation{45658.0};
inline datetime at(double years)
{
    return datetime(valuation.value() + std::round(365.0 * years));
}
inline std::vector<datetime> dates(std::vector<double> const& years)
{
    std::vector<datetime> out;
    for (double y : years)
        out.push_back(at(y));
    return out;
}
inline std::vector<datetime> yearly(int last, int first = 0)
{
    std::vector<datetime> out;
    for (int y = first; y <= last; ++y)
        out.push_back(at(y));
    return out;
}

inline matrix<double> rows_of(std::vector<double> const& row, size_t count)
{
    matrix<double> m(count, row.size());
    for (size_t r = 0; r < count; ++r)
        for (size_t c = 0; c < row.size(); ++c)
            m(r, c) = row[c];
    return m;
}

// Per-factor constant decays and volatilities, repeated on every parameter date, and a uniform
// correlation rho between distinct factors.
inline std::unique_ptr<parameter_markovian_hjm> constant_parameter(
    std::vector<double> const& decays, std::vector<double> const& volatilities, double rho = 0.0,
    std::vector<datetime> const& parameter_dates = {valuation},
    parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED)
{
    size_t const   F = decays.size();
    matrix<double> correlation(F, F, rho);
    for (size_t i = 0; i < F; ++i)
        correlation(i, i) = 1.0;
    return std::make_unique<parameter_markovian_hjm>(rows_of(decays, parameter_dates.size()),
                                                     rows_of(volatilities, parameter_dates.size()), correlation,
                                                     parameter_dates, parameter_dates,
                                                     std::make_shared<day_count_convention const>(), type);
}

// Hull-White closed forms of one factor with speed k and volatility s, t in years from valuation.
struct hull_white
{
    double k, s;
    double decay(double t) const { return std::exp(-k * t); }
    double integral(double t) const { return -std::expm1(-k * t) / k; }
    double variance(double t) const { return k == 0.0 ? s * s * t : s * s * std::expm1(2 * k * t) / (2 * k); }
    // Integral of s^2 I^2 / D^2 from 0 to t.
    double mm_variance(double t) const
    {
        return s * s / (k * k) * (std::expm1(2 * k * t) / (2 * k) - 2 * std::expm1(k * t) / k + t);
    }
    double drift(double t) const { return -s * s * std::pow(std::expm1(k * t), 2) / (2 * k * k); }
};

// Probabilists' Gauss-Hermite rule (weights sum to 1) by the Golub-Welsch eigenproblem.
struct gauss_hermite
{
    std::vector<double> nodes, weights;
    explicit gauss_hermite(int n);
};

// Correlated standard normals: F rows, one column per path, correlation rho_ij between rows.
matrix<double> correlated_normals(matrix<double> const& correlation, size_t paths, std::mt19937_64& engine);

// Runs `run(out)` once alone and then on eight threads at once: each thread must get the lone run's bits.
template <typename Run>
void expect_same_on_eight_threads(Run run)
{
    std::vector<double> expected;
    run(expected);
    std::vector<std::vector<double>> results(8);
    std::vector<std::thread>         threads;
    for (auto& r : results)
        threads.emplace_back(run, std::ref(r));
    for (auto& t : threads)
        t.join();
    for (auto const& r : results)
        EXPECT_EQ(r, expected);
}

inline std::vector<double> values(vector<double> const& v)
{
    return std::vector<double>(v.begin(), v.end());
}
}  // namespace quvira::hjm_test
