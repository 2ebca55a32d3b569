#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"
#include "fit_fixture.h"
#include "fast_reversion_references.h"
#include "swaption_references.h"

// Fast mean reversion over long horizons: speed x expiry up to 600, where D(t) ~ e^{-600} and the state covariance
// ~ e^{1200}, while what a price needs is of order one.
namespace quvira
{
using namespace calibration_test;

namespace
{
constexpr double sigma = 0.01, sigma_slow = 0.008, rho = -0.6, slow = 0.03;

struct price_row
{
    size_t      factors;
    double      speed;  // one factor: its speed; two: the second's, the first's being `slow`
    char const *expiry, *length;
    double      shift;
};

std::string name_of(price_row const& r)
{
    return std::to_string(r.factors) + "F a " + std::to_string(r.speed) + " " + r.expiry + "x" + r.length + " " +
           std::to_string(std::lround(r.shift * 1e4)) + "bp";
}

// The payer from the target against the exact Hull-White price (one factor) or quadrature over G2++'s loadings,
// which the model's must match (two), to 1e-8 of the price or 1e-12.
TEST(calibration_ir_hjm_fast_mean_reversion, swaption_prices_against_hull_white_and_g2_quadrature)
{
    auto const curve = flat_curve(0.025);
    double     worst = 0.0;
    for (size_t F : {1, 2})
        for (double a : {0.0, 0.03, 1.0, 1.5, 2.0, 3.0, 10.0, 20.0})
            for (auto const& [expiry, length] :
                 std::vector<std::pair<char const*, char const*>>{{"5Y", "5Y"}, {"20Y", "10Y"}, {"30Y", "30Y"}})
                for (double shift : {0.0, -0.03, 0.03, -0.05, 0.05})
                {
                    price_row const r{F, a, expiry, length, shift};
                    SCOPED_TRACE(name_of(r));
                    auto const     t    = target(curve, expiry, length, "1Y");
                    auto const&    swap = *t.swaption();
                    double const   K    = t.swap_rate() + shift;
                    auto const     model = F == 1 ? constant_model({a}, {sigma})
                                                  : constant_model({slow, a}, {sigma_slow, sigma}, rho);
                    vector<double> x(F), g(F);
                    t.initial_root(x, K, *model);
                    double const price = t.value(K, *model, x, g, 100, 1e-14);
                    double truth = 0.0;
                    if (F == 1)
                        truth = one_factor_payer(swap, K, jamshidian{a, sigma});
                    else
                    {
                        // The tables' part: the model's loadings are G2++'s.
                        auto const D = g2_loadings(swap, {slow, a}, {sigma_slow, sigma}, rho);
                        auto const M = decomposition(t, *model);
                        for (size_t i = 0; i < D.rows(); ++i)
                            for (size_t c = 0; c < 2; ++c)
                                EXPECT_NEAR(M(i, c), D(i, c), 1e-12 * std::abs(D(i, 0)) + 1e-16) << i << "," << c;
                        double const   norm = std::hypot(g[0], g[1]);
                        vector<double> e(2);
                        e[0]  = g[0] / norm;
                        e[1]  = g[1] / norm;
                        truth = quadrature_price(swap, K, D, e, 64);
                    }
                    double bound = std::max(1e-8 * truth, 1e-12);
                    // Two slow factors over 30 years bend the exercise boundary: the pricer's half space misses up
                    // to 2.9e-7 of the price there (8e-6 of it), not the tables' doing.
                    if (F == 2 && a == 0.0 && std::string(expiry) == "30Y")
                        bound = 5e-7;
                    EXPECT_NEAR(price, truth, bound);
                    worst = std::max(worst, std::abs(price - truth) / bound);
                }
    RecordProperty("worst_error_over_bound", std::to_string(worst));
}

// Decays on two dates and volatilities on four, so that the swaps' integrals cross whole model-date intervals
// after their expiries; adjoint offsets assigned.
struct stepped
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;
    size_t                                   adjoint_size;

    stepped(std::vector<double> const& early, std::vector<double> const& late)
    {
        size_t const   F = early.size();
        matrix<double> decays(2, F), vols(4, F);
        for (size_t f = 0; f < F; ++f)
        {
            decays(0, f) = early[f];
            decays(1, f) = late[f];
            for (size_t r = 0; r < 4; ++r)
                vols(r, f) = (f == 0 ? sigma : sigma_slow) * (1.0 + 0.1 * static_cast<double>(r));
        }
        parameter = std::make_unique<parameter_markovian_hjm>(
            decays, vols, correlation_of(F, rho), std::vector{valuation, after(valuation, "12Y")},
            std::vector{valuation, after(valuation, "7Y"), after(valuation, "22Y"), after(valuation, "25Y")}, act365,
            MEAN_REVERSION_SPEED);
        model        = std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      std::vector<datetime>{});
        adjoint_size = hjm_calibration::assign_adjoint_offsets(*parameter, *model);
    }
};

// value_aad and fill_aad against central differences in every parameter, where D(t) falls to e^{-40} .. e^{-400}.
TEST(calibration_ir_hjm_fast_mean_reversion, price_gradients_against_differences)
{
    struct row
    {
        std::vector<double> early, late;
        char const *        expiry, *length;
        double              shift, tolerance;  // relative to the largest entry
    };
    auto const curve = flat_curve(0.025);
    for (auto const& c : std::vector<row>{{{1.5}, {2.0}, "20Y", "10Y", 0.0, 1e-6},
                                          {{10.0}, {8.0}, "5Y", "5Y", 0.0, 1e-6},
                                          {{3.0}, {20.0}, "20Y", "10Y", 0.0, 1e-6},
                                          {{0.03, 2.0}, {0.04, 3.0}, "20Y", "10Y", 0.0, 2e-6}})
    {
        SCOPED_TRACE(std::string(c.expiry) + "x" + c.length + " speed " + std::to_string(c.late.back()));
        stepped        m(c.early, c.late);
        auto const     t = target(curve, c.expiry, c.length, "1Y");
        double const   K = t.swap_rate() + c.shift;
        size_t const   F = c.early.size();
        vector<double> x(F), g(F);
        t.initial_root(x, K, *m.model);
        t.value(K, *m.model, x, g, 100, 1e-15);
        std::vector<double> adjoints(m.adjoint_size, 0.0);
        t.value_aad(1.0, K, *m.model, x, adjoints.data());
        m.model->fill_aad(adjoints.data());
        price_differences const d(*m.parameter, *m.model, t, K);
        EXPECT_GT(d.scale, 0.0);
        for (size_t k = 0; k < d.fd.size(); ++k)
            EXPECT_NEAR(adjoints[k], d.fd[k], c.tolerance * d.scale) << k;
    }
}

// The log bond price given the state against the closed form of constant speeds a_i, in the model's states x_i =
// y_i / D_i(t): -sum_i B_i y_i - sum_ij B_i C_ij (I_j(T) + I_j(t)) / (2 D_j(t)), B_i = (1 - e^{-a_i (T - t)}) / a_i,
// C_ij = rho_ij sigma_i sigma_j (1 - e^{-(a_i + a_j) t}) / (a_i + a_j) (the covariance of the y), I_i(s) = (1 -
// e^{-a_i s}) / a_i. At a t = 600 the second term is of order e^{600}; six factors correlated 0.9999 at 29.7 years
// lost 25% of it to the tables' differences.
TEST(calibration_ir_hjm_fast_mean_reversion, conditional_prices_against_closed_forms)
{
    struct row
    {
        std::vector<double> speeds;
        double              correlation;
        char const *        start, *end;
    };
    std::vector<double> const six{0.03, 0.5, 1.0, 1.5, 2.0, 3.0};
    for (auto const& r : std::vector<row>{{{0.03}, 0.0, "5Y", "10Y"},
                                          {{1.5}, 0.0, "30Y", "60Y"},
                                          {{20.0}, 0.0, "5Y", "10Y"},
                                          {{20.0}, 0.0, "30Y", "60Y"},
                                          {six, 0.9999, "5Y", "10Y"},
                                          {six, 0.9999, "356M", "40Y"}})
    {
        size_t const F = r.speeds.size();
        SCOPED_TRACE(std::to_string(F) + "F a " + std::to_string(r.speeds.back()) + " " + r.start + " " + r.end);
        constant_model const model(r.speeds, std::vector<double>(F, sigma), r.correlation);
        datetime const       t = after(valuation, r.start), T = after(valuation, r.end);
        double const         s = years(t), S = years(T);
        auto const           mean = [](double a, double u) { return -std::expm1(-a * u) / a; };
        matrix<double>       states(F, 3);
        vector<double>       out(3);
        double               quadratic = 0.0;
        for (size_t i = 0; i < F; ++i)
        {
            double const ai = r.speeds[i];
            for (size_t p = 0; p < 3; ++p)
                states(i, p) = (0.01 * static_cast<double>(p) - 0.01) / std::exp(-ai * s);
            for (size_t j = 0; j < F; ++j)
            {
                double const aj = r.speeds[j], rho = i == j ? 1.0 : r.correlation;
                quadratic += mean(ai, S - s) * rho * sigma * sigma * mean(ai + aj, s) *
                             (mean(aj, S) + mean(aj, s)) / (2.0 * std::exp(-aj * s));
            }
        }
        (*model).conditional_price(states, t, T, out);
        for (size_t p = 0; p < 3; ++p)
        {
            double linear = 0.0;
            for (size_t i = 0; i < F; ++i)
                linear -= mean(r.speeds[i], S - s) * (0.01 * static_cast<double>(p) - 0.01);
            EXPECT_NEAR(out[p], linear - quadratic, 1e-13 * std::abs(quadratic) + 1e-15) << p;
        }
    }
}

// With the speeds allowed up to 10 the fit starts and wanders where speed x expiry passes 37: it must still fit
// what it fits with speeds up to 5.
TEST(calibration_ir_hjm_fast_mean_reversion, a_wide_decay_bound_fits_what_a_narrow_one_fits)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "5Y", "10Y"}, "30Y", {"10Y"}),
                                         act365);
    auto const                truth_set = truth({0.03}, {0.009}, 0.0);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    auto const                surface = model_surface(calibration, truth_model);
    for (double const bound : {5.0, 10.0})
    {
        SCOPED_TRACE(bound);
        auto const fitted =
            calibration.calibrate(surface, correlation_of(1, 0.0), settings_of({.decay = {0.0, bound}}), {}, nullptr);
        model_markovian_hjm const model(*fitted, valuation, {}, true, {});
        for (auto const& t : calibration.swaptions())
        {
            vector<double> x(1);
            t->initial_root(x, t->swap_rate(), model);
            double const fitted_vol = t->implied_volatility(t->swap_rate(), model, x, 50, 1e-14);
            x[0]                    = 0.0;
            t->initial_root(x, t->swap_rate(), truth_model);
            EXPECT_NEAR(fitted_vol, t->implied_volatility(t->swap_rate(), truth_model, x, 50, 1e-14), 1e-7);
        }
    }
}
}  // namespace
}  // namespace quvira
