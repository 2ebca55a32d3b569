#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"
#include "hjm_test_support.h"
#include "support/captured_log.h"
#include "support/expect_error.h"

// Monte Carlo at fast mean reversion over long horizons: where speed x time passes 22 the diffusion's model keeps
// its factor states scaled, z = D (x + C I), the short rate's parts less the initial forward. On the old states
// (of size exp(speed t)) a speed of 2 gave bond prices of exactly 1 on every path from 20 years on.
namespace quvira
{
using namespace hjm_test;

namespace
{
// Gauss-Hermite nodes as normals (product rule for two factors, the second row correlated by rho) with weights.
struct quadrature_paths
{
    matrix<double>      normals;
    std::vector<double> weights;
};

quadrature_paths quadrature(size_t F, double rho)
{
    gauss_hermite const rule(16);
    size_t const        paths = F == 1 ? 16 : 256;
    quadrature_paths    q{matrix<double>(F, paths), std::vector<double>(paths)};
    for (size_t p = 0; p < paths; ++p)
    {
        size_t const a = p % 16, b = p / 16;
        q.normals(0, p) = rule.nodes[a];
        q.weights[p]    = rule.weights[a] * (F == 1 ? 1.0 : rule.weights[b]);
        if (F == 2)
            q.normals(1, p) = rho * rule.nodes[a] + std::sqrt(1 - rho * rho) * rule.nodes[b];
    }
    return q;
}

// Parameter rows dated every `years` from the valuation date: per row the factors' speeds and volatilities.
std::unique_ptr<parameter_markovian_hjm> stepped_parameter(std::vector<std::vector<double>> const& speeds,
                                                           std::vector<std::vector<double>> const& volatilities,
                                                           double rho, double years = 1.0)
{
    size_t const          n = speeds.size(), F = speeds.front().size();
    matrix<double>        decays(n, F), vols(n, F), correlation(F, F, rho);
    std::vector<datetime> dates;
    for (size_t r = 0; r < n; ++r)
    {
        dates.push_back(at(static_cast<double>(r) * years));
        for (size_t f = 0; f < F; ++f)
        {
            decays(r, f) = speeds[r][f];
            vols(r, f)   = volatilities[r][f];
        }
    }
    for (size_t f = 0; f < F; ++f)
        correlation(f, f) = 1.0;
    return std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, dates, dates,
                                                     std::make_shared<day_count_convention const>(),
                                                     MEAN_REVERSION_SPEED);
}
}  // namespace

// One step's expected deflated bond price equals its value before, by quadrature, deep where the states are scaled
// (speed x time to 640, where the covariance tables are long past the doubles), maturities on, between and beyond the
// model dates.
TEST(model_markovian_hjm_scaled_states, deflated_bond_prices_are_exact_martingales_at_fast_reversion)
{
    struct factor_case
    {
        std::vector<double> speeds, volatilities;
        double              rho;
        bool                stepped;  // rows every half year, alternately times 0.6 and 1.5: two intervals a step
    };
    std::vector<factor_case> cases;
    for (double a : {1.0, 2.0, 10.0, 20.0})
        for (bool stepped : {false, true})
        {
            cases.push_back({{a}, {0.01}, 0.0, stepped});
            cases.push_back({{0.03, a}, {0.008, 0.01}, -0.6, stepped});
        }
    for (auto const& c : cases)
    {
        size_t const F = c.speeds.size();
        double const fastest = *std::max_element(c.speeds.begin(), c.speeds.end());
        auto const   q     = quadrature(F, c.rho);
        size_t const paths = q.weights.size();
        for (int t : {10, 20, 30})
        {
            int const horizon = 32;  // past 22 / speed: the states are scaled
            std::vector<std::vector<double>> speeds, volatilities;
            for (int r = 0; r <= 2 * horizon; ++r)
            {
                speeds.push_back(c.speeds);
                volatilities.push_back(c.volatilities);
                for (size_t f = 0; f < F; ++f)
                {
                    speeds.back()[f] *= r % 2 == 1 && c.stepped ? 0.6 : 1.0;
                    volatilities.back()[f] *= r % 2 == 1 && c.stepped ? 1.5 : 1.0;
                }
            }
            auto const     parameter = stepped_parameter(speeds, volatilities, c.rho, 0.5);
            auto const     model     = make_hjm_simulation_model(*parameter, yearly(horizon));
            matrix<double> states(F + 1, paths), previous;
            for (size_t p = 0; p < paths; ++p)
            {
                states(0, p) = 0.004;
                if (F == 2)
                    states(1, p) = -0.002;
                states(F, p) = 0.01;
            }
            model->propagate(change_of_measure(), static_cast<size_t>(t), q.normals, previous, states);
            for (double T : {0.0, 0.25, 0.5, 1.0, 2.0, 7.0})
            {
                vector<double> before(paths), after(paths);
                model->conditional_price(previous, at(t - 1), at(t + T), before);
                model->conditional_price(states, at(t), at(t + T), after);
                double expected = 0.0;
                for (size_t p = 0; p < paths; ++p)
                    expected += q.weights[p] * std::exp(-states(F, p) + after[p]);
                EXPECT_NEAR(expected / std::exp(-0.01 + before[0]), 1.0, 1e-12)
                    << F << " factors, speed " << fastest << (c.stepped ? " stepped" : "") << ", step to " << t
                    << "Y, T = t + " << T;
                EXPECT_NE(before[0], 0.0) << "the old states' prices were exactly the curve's";
            }
        }
    }
}

// A model whose second stretch of speeds scales its states against one without it: over the first ten years both
// representations are exact, and the same normals give the same discounting and prices; the scaled states are
// D (x + C I) of the other's, at the simulation dates and between them.
TEST(model_markovian_hjm_scaled_states, agree_with_the_states_where_both_hold_their_digits)
{
    // Rows every half year, so that a point between the simulation dates may lie past a model date.
    std::vector<std::vector<double>> speeds, volatilities;
    for (int r = 0; r <= 60; ++r)
    {
        speeds.push_back({r <= 20 ? 0.1 : 3.0, 0.5});
        volatilities.push_back({r % 2 ? 0.01 : 0.012, 0.008});
    }
    auto const scaled_parameter = stepped_parameter(speeds, volatilities, -0.6, 0.5);
    auto const plain_parameter  = stepped_parameter({speeds.begin(), speeds.begin() + 21},
                                                    {volatilities.begin(), volatilities.begin() + 21}, -0.6, 0.5);
    auto const scaled           = make_hjm_simulation_model(*scaled_parameter, yearly(30));
    auto const plain            = make_hjm_simulation_model(*plain_parameter, yearly(10));

    size_t const       F = 2, paths = 40;
    std::mt19937_64    engine(38);
    matrix<double>     z(F + 1, paths, 0.0), x(F + 1, paths, 0.0), z_previous, x_previous;
    auto const         relative = [&](datetime const& t, matrix<double> const& states) {
        // D(t) (x + C(t) I(t)) from the plain model's own tables.
        vector<double> D(F), I(F);
        matrix<double> C(F, F);
        plain->decay(t, plain->date_offset(t), D);
        plain->integral_decay(t, I);
        plain->states_variable_covariance(t, C);
        matrix<double> out(F, paths);
        for (size_t i = 0; i < F; ++i)
            for (size_t p = 0; p < paths; ++p)
                out(i, p) = D[i] * (states(i, p) + C(i, 0) * I[0] + C(i, 1) * I[1]);
        return out;
    };
    auto const expect_prices = [&](matrix<double> const& z_states, datetime const& t, datetime const& T) {
        vector<double> from_z(paths), from_x(paths);
        scaled->conditional_price(z_states, t, T, from_z);
        plain->conditional_price(x, t, T, from_x);
        for (size_t p = 0; p < paths; ++p)
            EXPECT_NEAR(from_z[p], from_x[p], 1e-12) << t.to_string() << " to " << T.to_string();
    };
    for (int k = 1; k <= 10; ++k)
    {
        auto const normals = correlated_normals(scaled_parameter->correlation(), paths, engine);
        scaled->propagate(change_of_measure(), k, normals, z_previous, z);
        plain->propagate(change_of_measure(), k, normals, x_previous, x);
        auto const expected = relative(at(k), x);
        for (size_t p = 0; p < paths; ++p)
        {
            EXPECT_NEAR(z(F, p), x(F, p), 1e-12) << "discounting at year " << k;
            for (size_t i = 0; i < F; ++i)
                EXPECT_NEAR(z(i, p), expected(i, p), 1e-12) << "factor " << i << " at year " << k;
        }
        for (double T : {0.25, 1.0, 10.0 - k})
            if (T > 0.0 && k + T <= 10.0)  // the other model's speeds hold on past its last date
                expect_prices(z, at(k), at(k + T));
        if (k < 10)
            for (double between : {0.25, 0.5, 0.75})
                expect_prices(relative(at(k + between), x), at(k + between), at(10));
    }
}

// Hull-White by Monte Carlo over 30 yearly steps: deflated five-year bonds average one and the short rate's spread
// is Hull-White's, sigma^2 (1 - e^{-2 a t}) / (2 a). Less its noise (the normals carried by e^{-a} a year), each
// path's z is the scheme's mean, from Hull-White's integrals in the test. No price is exactly one or not finite.
TEST(model_markovian_hjm_scaled_states, match_hull_white_by_monte_carlo)
{
    size_t const paths = 4000;
    for (double a : {1.0, 2.0, 10.0, 20.0})
        for (double s : {0.005, 0.02})
        {
            auto const          parameter = constant_parameter({a}, {s});
            auto const          model     = make_hjm_simulation_model(*parameter, yearly(30));
            std::mt19937_64     engine(7);
            matrix<double>      states(2, paths, 0.0), previous;
            matrix<double>      one(1, 1, 1.0);
            std::vector<double> noise(paths, 0.0);
            // With r = e^{-a}, d = (1 - e^{-a}) / a, v = D_k sv_k and w = mm_k - I_k sv_k (bounded: minus the step's
            // integral of s^2 (I_k^2 - I^2) / D^2 over I_k sv_k + mm_k, both scaled by D_k), the scheme's
            // z_k = r z_k-1 + r Y_k-1 d - v w - v (normal).
            double const h = 1.0, r = std::exp(-a * h), d = -std::expm1(-a * h) / a;
            double const v = s * std::sqrt(-std::expm1(-2 * a * h) / (2 * a));
            double       mean = 0.0;
            for (int k = 1; k <= 30; ++k)
            {
                double const D_k = std::exp(-a * k), I_k = -std::expm1(-a * k) / a;
                double const Y   = s * s * -std::expm1(-2 * a * (k - 1)) / (2 * a);
                double const J   = 2 * (-std::expm1(-a * h) / a + std::expm1(-2 * a * h) / (2 * a)) -
                                 D_k * (h + std::expm1(-2 * a * h) / (2 * a));
                double const scaled_mm = s / a * std::sqrt(-std::expm1(-2 * a * h) / (2 * a) +
                                                           2 * D_k * std::expm1(-a * h) / a + D_k * D_k * h);
                double const w = -s * s * J / (a * a * (I_k * v + scaled_mm));
                mean           = r * mean + r * Y * d - v * w;

                auto const normals = correlated_normals(one, paths, engine);
                model->propagate(change_of_measure(), k, normals, previous, states);
                vector<double> log_price(paths);
                model->conditional_price(states, at(k), at(k + 5), log_price);
                double z_sum = 0.0, z_squares = 0.0, price_sum = 0.0, price_squares = 0.0, drift_error = 0.0;
                for (size_t p = 0; p < paths; ++p)
                {
                    ASSERT_TRUE(std::isfinite(log_price[p]) && log_price[p] != 0.0) << a << " " << s << " " << k;
                    double const deflated = std::exp(-states(1, p) + log_price[p]);
                    price_sum += deflated;
                    price_squares += deflated * deflated;
                    z_sum += states(0, p);
                    z_squares += states(0, p) * states(0, p);
                    noise[p]    = r * noise[p] - v * normals(0, p);
                    drift_error = std::max(drift_error, std::fabs(states(0, p) - noise[p] - mean));
                }
                double const n = static_cast<double>(paths);
                double const price = price_sum / n, z_mean = z_sum / n;
                double const price_error = std::sqrt((price_squares / n - price * price) / n);
                double const variance    = (z_squares - n * z_mean * z_mean) / (n - 1);
                double const exact       = s * s * -std::expm1(-2 * a * k) / (2 * a);
                SCOPED_TRACE(::testing::Message() << "speed " << a << ", vol " << s << ", year " << k);
                EXPECT_NEAR(price, 1.0, 4 * price_error);
                EXPECT_NEAR(variance / exact, 1.0, 5 * std::sqrt(2 / n));
                EXPECT_LT(drift_error, 1e-13) << "the scheme's mean " << mean;
            }
        }
}
// Scaled states start from zero at the valuation date: a simulation that starts later would need the x-paths' start,
// which z cannot hold. A diffusion's model is refused where the decay leaves the normal doubles (speed x time 708).
TEST(model_markovian_hjm_scaled_states, refusals)
{
    auto const parameter = constant_parameter({2.0}, {0.01});
    {
        captured_log              log;  // built directly, it is warned of the tables' lost digits
        model_markovian_hjm const model(*parameter, valuation, yearly(30, 1), false, {});
        matrix<double>            normals(1, 4, 0.5), states(2, 4, 0.0), previous;
        testing::expect_error_at([&] { model.propagate(change_of_measure(), 1, normals, previous, states); },
                                 {"propagate", "Zivuzevad/models/model_markovian_hjm", 17,
                                  "the factor states are kept scaled (speed x time past 22), from zero at the "
                                  "valuation date " + valuation.to_string() + ", but the simulation starts at " +
                                      at(1).to_string()});
    }
    auto const fast = constant_parameter({20.0}, {0.01});
    EXPECT_NO_THROW(make_hjm_simulation_model(*fast, yearly(35)));
    testing::expect_error_at([&] { make_hjm_simulation_model(*fast, yearly(36)); },
                             {"fill", "Zivuzevad/models/model_markovian_hjm", 122,
                              "the decay or the scaled states' steps leave the normal doubles at " +
                                  at(36).to_string() + " for factor 0, whose speed x time there is 720"});
}
}  // namespace quvira
