#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Core/error.h"
#include "Math/gaussian_quadrature.h"
#include "Math/karhunen_loeve_expansion.h"

namespace quvira
{
namespace
{
struct normal_rule
{
    vector<double> nodes, weights;
    explicit normal_rule(int n)
    {
        gaussian_quadrature::gauss_hermite_coefficients(n, nodes, weights, true, 2.220446049250313e-16, 20);
        for (double& u : nodes)
            u *= std::sqrt(2.0);
        for (double& w : weights)
            w /= std::sqrt(M_PI);
    }
};

// From 0.5 to 3.5 years on a monthly grid; the level and volatility times fall on grid points, so the
// grid is s_i = 0.5 + i / 12 and step i takes the level in force at s_i and the volatility row of s_i+1.
struct setting
{
    double              t = 0.5, T = 3.5, kappa = 0.3, step = 1.0 / 12.0;
    std::vector<double> levels{-3.5, -3.2, -3.0}, level_times{0.0, 1.0, 2.0};
    std::vector<double> squared_vols, vol_times{1.5, 2.5, 10.0};
    explicit setting(double scale) : squared_vols{0.01 * scale * scale, 0.0225 * scale * scale, 0.0144 * scale * scale} {}

    karhunen_loeve_expansion expansion() const
    {
        return karhunen_loeve_expansion(t, T, kappa, levels, level_times, squared_vols, vol_times, step);
    }
    std::vector<double> prices(std::vector<double> const& y0, int roots) const
    {
        normal_rule const rule(roots);
        vector<double>    x(y0.size()), out(y0.size());
        std::copy(y0.begin(), y0.end(), x.begin());
        expansion().survival_probability(x, 1.0, rule.nodes, rule.weights, out);
        return {out.begin(), out.end()};
    }

    // The grid as seen from outside: per step its level weight, decay and transition variance.
    size_t steps() const { return 36; }
    double start(size_t i) const { return t + static_cast<double>(i) / 12.0; }
    double level(size_t i) const
    {
        size_t r = std::upper_bound(level_times.begin(), level_times.end(), start(i) + 1e-9) - level_times.begin();
        return levels[r - 1];
    }
    double step_variance(size_t i) const
    {
        size_t r = std::min<size_t>(
            std::lower_bound(vol_times.begin(), vol_times.end(), start(i + 1) - 1e-9) - vol_times.begin(), 2);
        return squared_vols[r] * (1.0 - std::exp(-2.0 * kappa * step)) / (2.0 * kappa);
    }
    // Trapezoid weight of grid point i: I = sum_i a_i exp(y_i).
    std::vector<double> weights() const
    {
        std::vector<double> a(steps() + 1, 0.0);
        for (size_t i = 0; i < steps(); ++i)
        {
            a[i] += 0.5 * step * std::exp(level(i));
            a[i + 1] += 0.5 * step * std::exp(level(i));
        }
        return a;
    }
};

// log E[exp(-I)] to the third cumulant of I = sum a_i exp(y_i), from the exact lognormal moments of
// the Gaussian grid values: an independent truth for small volatilities (the fourth cumulant's share
// is below 1e-10 here).
double cumulant_log_price(setting const& s, double y0)
{
    size_t const        n = s.steps() + 1;
    std::vector<double> mean(n), variance(n, 0.0), a = s.weights();
    double const        e = std::exp(-s.kappa * s.step);
    mean[0]               = y0;
    for (size_t i = 1; i < n; ++i)
    {
        mean[i]     = mean[i - 1] * e;
        variance[i] = variance[i - 1] * e * e + s.step_variance(i - 1);
    }
    auto cov = [&](size_t i, size_t j) {
        return variance[std::min(i, j)] * std::pow(e, static_cast<double>(std::max(i, j) - std::min(i, j)));
    };
    std::vector<double> M(n);
    for (size_t i = 0; i < n; ++i)
        M[i] = a[i] * std::exp(mean[i] + 0.5 * variance[i]);
    double m1 = 0.0, m2 = 0.0, m3 = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        m1 += M[i];
        for (size_t j = 0; j < n; ++j)
        {
            double const cij = cov(i, j);
            m2 += M[i] * M[j] * std::exp(cij);
            for (size_t k = 0; k < n; ++k)
                m3 += M[i] * M[j] * M[k] * std::exp(cij + cov(i, k) + cov(j, k));
        }
    }
    double const k2 = m2 - m1 * m1, k3 = m3 - 3.0 * m2 * m1 + 2.0 * m1 * m1 * m1;
    return -m1 + 0.5 * k2 - k3 / 6.0;
}

TEST(karhunen_loeve_expansion_accuracy, zero_volatility_is_the_deterministic_trapezoid)
{
    setting s(0.0);
    std::vector<double> const y0{-1.0, 0.0, 0.7};
    std::vector<double> const price = s.prices(y0, 1);
    std::vector<double> const a     = s.weights();
    for (size_t j = 0; j < y0.size(); ++j)
    {
        double I = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            I += a[i] * std::exp(y0[j] * std::exp(-s.kappa * (s.start(i) - s.t)));
        EXPECT_NEAR(price[j], std::exp(-I), y0[j] == 0.0 ? 1e-14 : 1e-8) << y0[j];
    }
}

TEST(karhunen_loeve_expansion_accuracy, matches_the_third_cumulant_expansion_for_small_volatility)
{
    setting s(1.0);
    std::vector<double> const y0{-1.5, 0.0, 1.0};
    std::vector<double> const price = s.prices(y0, 7);
    for (size_t j = 0; j < y0.size(); ++j)
        EXPECT_NEAR(std::log(price[j]), cumulant_log_price(s, y0[j]), 2e-8) << y0[j];
}

TEST(karhunen_loeve_expansion_accuracy, converges_in_the_rule_size_for_large_volatility)
{
    setting s(4.0);  // volatilities 0.4 to 0.6
    std::vector<double> const y0{-2.0, 0.0, 2.0};
    std::vector<double> const coarse = s.prices(y0, 5), fine = s.prices(y0, 30);
    for (size_t j = 0; j < y0.size(); ++j)
        EXPECT_NEAR(coarse[j], fine[j], 5e-9) << y0[j];
}

TEST(karhunen_loeve_expansion_accuracy, agrees_with_exact_ornstein_uhlenbeck_paths)
{
    setting s(4.0);
    std::vector<double> const y0{-1.0, 0.5};
    std::vector<double> const price = s.prices(y0, 10);
    std::vector<double> const a     = s.weights();
    std::mt19937_64                  engine(20240611);
    std::normal_distribution<double> normal;
    size_t const                     paths = 50000;
    double const                     e     = std::exp(-s.kappa * s.step);
    for (size_t j = 0; j < y0.size(); ++j)
    {
        double sum = 0.0, sum2 = 0.0;
        for (size_t p = 0; p < paths; ++p)
        {
            double y = y0[j], I = a[0] * std::exp(y);
            for (size_t i = 0; i < s.steps(); ++i)
            {
                y = y * e + std::sqrt(s.step_variance(i)) * normal(engine);
                I += a[i + 1] * std::exp(y);
            }
            double const v = std::exp(-I);
            sum += v;
            sum2 += v * v;
        }
        double const mean = sum / paths, error = std::sqrt((sum2 / paths - mean * mean) / paths);
        EXPECT_NEAR(price[j], mean, 3.0 * error) << y0[j];
    }
}

TEST(karhunen_loeve_expansion_arguments, empty_interval_decay_and_checks)
{
    setting s(1.0);
    normal_rule const rule(3);
    vector<double>    x{0.3, -0.2}, out(2), scaled(2);
    karhunen_loeve_expansion(1.0, 1.0, 0.3, s.levels, s.level_times, s.squared_vols, s.vol_times, s.step)
        .survival_probability(x, 1.0, rule.nodes, rule.weights, out);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1.0);

    // The state enters only through decay x.
    vector<double> doubled{0.6, -0.4};
    s.expansion().survival_probability(x, 2.0, rule.nodes, rule.weights, out);
    s.expansion().survival_probability(doubled, 1.0, rule.nodes, rule.weights, scaled);
    EXPECT_EQ(out[0], scaled[0]);
    EXPECT_EQ(out[1], scaled[1]);

    EXPECT_THROW(karhunen_loeve_expansion(2.0, 1.0, 0.3, s.levels, s.level_times, s.squared_vols, s.vol_times, 0.1),
                 Error);
    EXPECT_THROW(karhunen_loeve_expansion(0.0, 1.0, 0.3, s.levels, s.level_times, s.squared_vols, s.vol_times, 0.0),
                 Error);
    EXPECT_THROW(karhunen_loeve_expansion(0.0, 1.0, 0.3, {}, {}, s.squared_vols, s.vol_times, 0.1), Error);
    EXPECT_THROW(karhunen_loeve_expansion(0.0, 1.0, 0.3, s.levels, s.level_times, {0.01}, s.vol_times, 0.1), Error);
    vector<double> none, wrong(3);
    EXPECT_THROW(s.expansion().survival_probability(x, 1.0, none, none, out), Error);
    EXPECT_THROW(s.expansion().survival_probability(x, 1.0, rule.nodes, rule.weights, wrong), Error);
}
}  // namespace
}  // namespace quvira
