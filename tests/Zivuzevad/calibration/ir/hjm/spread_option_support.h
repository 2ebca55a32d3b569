#pragma once

#include <boost/math/quadrature/gauss.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "calibration_fixture.h"
#include "swaption_references.h"

namespace quvira
{
// The private steps of the spread option, for tests only.
struct calibration_ir_hjm_spread_option_access
{
    using target = calibration_ir_hjm_spread_option;
    static double swap_option_term(target const& t, matrix<double> const& D, vector<double> const& x,
                                   vector<double> const& X, vector<double> const& g,
                                   std::shared_ptr<interest_rate_swap const> const& swap, bool is_call)
    {
        return t.swap_option_term(D, x, X, g, swap, is_call);
    }
    static matrix<double> decomposition(target const& t, model_markovian_hjm const& model)
    {
        return t.decomposition(model);
    }
};
}  // namespace quvira

namespace quvira::spread_test
{
using namespace calibration_test;

// The option on w_long S(expiry, expiry + 10Y) - w_short S(expiry, expiry + 2Y), quarterly, on a flat curve.
inline calibration_ir_hjm_spread_option spread_option(std::string const& expiry, bool forward_measure = true,
                                                      double long_weight = 1.0, double short_weight = 1.0,
                                                      double rate = 0.03)
{
    datetime const start = after(valuation, expiry);
    return calibration_ir_hjm_spread_option(flat_curve(rate), start, after(start, "10Y"), after(start, "2Y"),
                                            tenor("3M"), act365, long_weight, short_weight, forward_measure);
}

// Model (covariance-on-model-dates) parameters of the tests: one Hull-White factor, and two correlated factors.
inline constant_model one_factor() { return constant_model({0.03}, {0.009}); }
inline constant_model two_factors() { return constant_model({0.03, 0.5}, {0.009, 0.012}, -0.6); }

struct estimate
{
    double mean = 0.0, standard_error = 0.0;
};

// The two swap rates at the expiry in antithetic pairs of states x = -D_0 +- r, r standard normal (seed
// 987654321): under the expiry's forward measure, the model discount factors of every spread date (model_dfs).
struct rate_samples
{
    std::vector<double> long_rate, short_rate;  // entries 2i and 2i + 1 form pair i
    double              P0;                     // the discount factor to the expiry
};

// The loadings D: the model's decomposition, or any rows of the spread's dates on independent normals.
inline rate_samples sample_rates(calibration_ir_hjm_spread_option const& option, matrix<double> const& D,
                                 size_t pairs)
{
    auto const&                      spread = *option.calibration_spread_option();
    size_t const                     f      = D.columns();
    std::mt19937_64                  engine(987654321);
    std::normal_distribution<double> normal;
    vector<double>                   x(f);
    std::vector<double>              P(spread.dfs().size()), r(f);
    rate_samples                     samples{{}, {}, spread.dfs()[0]};
    for (size_t i = 0; i < pairs; ++i)
    {
        for (auto& rk : r)
            rk = normal(engine);
        for (double const sign : {1.0, -1.0})
        {
            for (size_t k = 0; k < f; ++k)
                x[k] = -D(0, k) + sign * r[k];
            model_dfs(P, x, D, spread.dfs());
            samples.long_rate.push_back(spread.long_swap()->swap_rate(P));
            samples.short_rate.push_back(spread.short_swap()->swap_rate(P));
        }
    }
    return samples;
}

inline rate_samples sample_rates(calibration_ir_hjm_spread_option const& option, model_markovian_hjm const& model,
                                 size_t pairs)
{
    return sample_rates(option, calibration_ir_hjm_spread_option_access::decomposition(option, model), pairs);
}

// P0 E[payoff(S_long, S_short)] with its standard error over the antithetic pairs.
template <class Payoff>
estimate expectation(rate_samples const& samples, Payoff&& payoff)
{
    size_t const pairs = samples.long_rate.size() / 2;
    double       sum = 0.0, square = 0.0;
    for (size_t i = 0; i < pairs; ++i)
    {
        double const pair = 0.5 * (payoff(samples.long_rate[2 * i], samples.short_rate[2 * i]) +
                                   payoff(samples.long_rate[2 * i + 1], samples.short_rate[2 * i + 1]));
        sum += pair;
        square += pair * pair;
    }
    double const mean = sum / pairs;
    return {samples.P0 * mean, samples.P0 * std::sqrt((square / pairs - mean * mean) / pairs)};
}

// With one factor the two swap rates are functions of one standard normal r under the expiry's forward measure,
// Hull-White's bonds from the textbook (the tables play no part, exact at any speed): bond j = P_j / P_0
// exp(-b_j r - b_j^2 / 2), b_j = B(T, T_j) s, s^2 the state's variance at the expiry T. P0 E[(+-(S - K))+] as an
// integral over r in [-12, 12] (the tail beyond is below 1e-32), split at the whole numbers and at each zero of
// S - K there (bisection), so that Gauss-Legendre meets the payoff's kink only at an end of a piece.
inline double one_factor_quadrature(calibration_ir_hjm_spread_option const& option, jamshidian const& model, double K,
                                    bool call)
{
    auto const&         spread = *option.calibration_spread_option();
    auto const&         dates  = spread.all_dates();
    double const        T = years(dates[0]), s = std::sqrt(model.variance(T));
    std::vector<double> P(spread.dfs().size());
    auto const          above = [&](double r) {
        for (size_t j = 0; j < P.size(); ++j)
        {
            double const b = model.B(T, years(dates[j])) * s;
            P[j]           = spread.dfs()[j] * std::exp(-b * r - 0.5 * b * b);
        }
        return spread.long_weight() * spread.long_swap()->swap_rate(P) -
               spread.short_weight() * spread.short_swap()->swap_rate(P) - K;
    };
    auto const integrand = [&](double r) {
        return std::max(call ? above(r) : -above(r), 0.0) * std::exp(-0.5 * r * r) / std::sqrt(2.0 * M_PI);
    };
    double sum = 0.0;
    for (int c = -12; c < 12; ++c)
    {
        double lo = c, hi = c + 1.0;
        if ((above(lo) < 0.0) != (above(hi) < 0.0))
        {
            bool const rising = above(lo) < 0.0;
            for (int i = 0; i < 100; ++i)
            {
                double const mid = 0.5 * (lo + hi);
                ((above(mid) < 0.0) == rising ? lo : hi) = mid;
            }
            sum += boost::math::quadrature::gauss<double, 20>::integrate(integrand, c, lo) +
                   boost::math::quadrature::gauss<double, 20>::integrate(integrand, lo, c + 1.0);
        }
        else
            sum += boost::math::quadrature::gauss<double, 20>::integrate(integrand, lo, hi);
    }
    return spread.dfs()[0] * sum;
}
}  // namespace quvira::spread_test
