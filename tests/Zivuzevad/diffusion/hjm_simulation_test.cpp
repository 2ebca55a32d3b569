/*
 * Runs end-to-end simulations through simulation_manager of a two-factor HJM rate diffusion and a
 * one-factor HJM credit diffusion, correlated through one 3 x 3 matrix. Results are read through
 * each diffusion's discount-curve or survival-curve view. With zero volatility every path must
 * reprice the initial curves. With volatility the deflated prices must be martingales within three
 * standard errors. Batches must give the same numbers alone or on threads. Views must follow each
 * step and outlive their manager. Fast mean reversion must keep the Hull-White spread of bond
 * prices across paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "sample_estimate.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "lognormal_test_support.h"
#include "support/captured_log.h"

namespace quvira
{
namespace
{
using namespace lognormal_test;
auto const act365 = lognormal_test::act365();

// Counts 365 days per year, with no leap days.
datetime year(int y)
{
    return valuation + 365.0 * y;
}

// Constant HJM parameters (the shared fixture).
std::shared_ptr<parameter_markovian_hjm const> parameter(std::vector<double> const& decays,
                                                         std::vector<double> const& volatilities, double rho)
{
    return hjm(decays, volatilities, rho);
}

// Two correlated rate factors (parameter correlation -0.4) and one credit factor, correlated 0.3 with both.
struct hybrid
{
    std::vector<datetime>                 dates = yearly(10);
    std::shared_ptr<discount_curve const> rates = std::make_shared<flat_discount_curve>(valuation, 0.03, act365);
    // Two hazard pillars: 0.01 up to year 2 and 0.02 up to year 10.
    std::shared_ptr<survival_curve const> hazard =
        std::make_shared<piecewise_flat_hazard_curve>(valuation, std::vector<datetime>{year(2), year(10)},
                                                      std::vector<double>{0.01, 0.02}, act365);
    std::shared_ptr<diffusion const> rate, credit;
    // Rows 0 and 1 are the rate factors and row 2 is the credit factor. This order must match the
    // diffusion order, rate then credit, given to the manager.
    matrix<double>                   correlation{{1.0, -0.4, 0.3}, {-0.4, 1.0, 0.3}, {0.3, 0.3, 1.0}};

    // The scale multiplies every volatility, so a scale of 0 makes both diffusions deterministic.
    explicit hybrid(double scale)
        : rate(std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, parameter({0.1, 0.5}, {0.008 * scale, 0.012 * scale}, -0.4))),
          credit(std::make_shared<diffusion_credit_markovian_hjm const>(dates, hazard, parameter({0.2}, {0.006 * scale}, 0.0)))
    {
    }

    std::unique_ptr<simulation_manager> manager(random_type type, size_t paths, size_t batch = 0) const
    {
        // The factor count 3 is the two rate factors plus the one credit factor, and batch selects
        // which block of draws this manager uses.
        auto const config = std::make_shared<random_config const>(type, 20251216, paths, dates.size(), 3, batch, true,
                                                                   false, type, CPU);
        return std::make_unique<simulation_manager>(
            std::vector<std::shared_ptr<diffusion const>>{rate, credit},
            std::vector<std::shared_ptr<change_of_measure const>>{std::make_shared<change_of_measure const>(),
                                                                  std::make_shared<change_of_measure const>()},
            correlation, config, dates);
    }

    double P0(datetime const& t, datetime const& T) const { return std::exp(rates->log_df(t, T)); }
    double Q0(datetime const& t, datetime const& T) const { return std::exp(hazard->log_survival_probability(t, T)); }
};

using simulation_test::estimate;
using simulation_test::sample;
}  // namespace

// Without volatility every path carries the initial curves exactly.
TEST(hjm_simulation_end_to_end, zero_volatility_reprices_the_initial_curves_on_every_path)
{
    // With scale 0 the draws still run but move nothing, so a 1e-14 tolerance holds on all 33
    // paths.
    hybrid const   h(0.0);
    size_t const   paths   = 33;
    auto           manager = h.manager(MERSENNE_TWISTER, paths);
    auto const     curve   = diffusion::diffusion_discount_curve(manager->data(0));
    auto const     surv    = diffusion::diffusion_survival_curve(manager->data(1));
    vector<double> out(paths);
    manager->states_initialize();
    for (size_t k = 1; k < h.dates.size(); ++k)
    {
        manager->propagate(k);
        // T is three years after t.
        datetime const t = h.dates[k], T = t + 3 * 365.0;
        auto const expect_all = [&](double expected, char const* what) {
            for (double v : out)
                EXPECT_NEAR(v, expected, 1e-14) << what << " at date " << k;
        };
        curve->discounting(out, t);
        expect_all(h.P0(valuation, t), "discounting");
        curve->log_df(out, t, T);
        expect_all(std::log(h.P0(t, T)), "log_df");
        surv->survival_probability(out, t);
        expect_all(h.Q0(valuation, t), "survival_probability");
        surv->log_survival_probability(out, t, T);
        expect_all(std::log(h.Q0(t, T)), "log_survival_probability");
    }
}

// With volatility the deflated prices are martingales: E[D(T)] = P0(0, T), E[D(t) P(t, T)] = P0(0, T), and
// the same for survival, each within 3 standard errors, for pseudo- and quasi-random draws.
TEST(hjm_simulation_end_to_end, simulated_curves_reprice_the_initial_curves_in_the_mean)
{
    hybrid const h(1.0);
    size_t const paths = 20000;
    // Two pseudo-random generators and Sobol draws are tried, 20000 paths each.
    for (random_type type : {MERSENNE_TWISTER, WELL_19937, SOBOL})
    {
        auto           manager = h.manager(type, paths);
        auto const     curve   = diffusion::diffusion_discount_curve(manager->data(0));
        auto const     surv    = diffusion::diffusion_survival_curve(manager->data(1));
        vector<double> out(paths), conditional(paths);
        manager->states_initialize();
        for (size_t k = 1; k < h.dates.size(); ++k)
        {
            manager->propagate(k);
            datetime const t = h.dates[k], T = year(10);
            // Mean of `out` (times exp(conditional) when asked) against the expected price, in standard errors.
            auto const expect_mean = [&](double expected, bool tower, char const* what) {
                if (tower)
                    for (size_t p = 0; p < paths; ++p)
                        out[p] *= std::exp(conditional[p]);
                estimate const e = sample(out);
                EXPECT_NEAR(e.mean, expected, 3 * e.error) << what << ", type " << type << ", date " << k;
            };
            // The unconditional means are checked at years 1, 5 and 10 only. The tower products
            // are checked at year 5 against year 10 prices.
            if (k == 1 || k == 5 || k == 10)
            {
                curve->discounting(out, t);
                expect_mean(h.P0(valuation, t), false, "discounting");
                surv->survival_probability(out, t);
                expect_mean(h.Q0(valuation, t), false, "survival");
            }
            if (k == 5)
            {
                curve->discounting(out, t);
                curve->log_df(conditional, t, T);
                expect_mean(h.P0(valuation, T), true, "discounting times bond");
                surv->survival_probability(out, t);
                surv->log_survival_probability(conditional, t, T);
                expect_mean(h.Q0(valuation, T), true, "survival times conditional survival");
            }
        }
    }
}

namespace
{
// Every path's discounting and survival at every date of one batch.
std::vector<double> run_batch(hybrid const& h, random_type type, size_t paths, size_t batch)
{
    // The output holds, for each date after the first, all paths' discounting followed by all
    // paths' survival, so its length is 2 * paths * (dates - 1).
    auto                manager = h.manager(type, paths, batch);
    auto const          curve   = diffusion::diffusion_discount_curve(manager->data(0));
    auto const          surv    = diffusion::diffusion_survival_curve(manager->data(1));
    vector<double>      out(paths);
    std::vector<double> all;
    manager->states_initialize();
    for (size_t k = 1; k < h.dates.size(); ++k)
    {
        manager->propagate(k);
        curve->discounting(out, h.dates[k]);
        all.insert(all.end(), out.begin(), out.end());
        surv->survival_probability(out, h.dates[k]);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}
}  // namespace

TEST(hjm_simulation_end_to_end, batches_are_reproducible_alone_or_on_threads)
{
    hybrid const h(1.0);
    for (random_type type : {MERSENNE_TWISTER, SOBOL})
    {
        std::vector<std::vector<double>> alone, threaded(3);
        for (size_t b = 0; b < 3; ++b)
            alone.push_back(run_batch(h, type, 64, b));
        // The same batch run twice gives equal results, while batches 0 and 1 must differ.
        EXPECT_EQ(run_batch(h, type, 64, 0), alone[0]);
        EXPECT_NE(alone[0], alone[1]);
        std::vector<std::thread> threads;
        for (size_t b = 0; b < 3; ++b)
            threads.emplace_back([&, b] { threaded[b] = run_batch(h, type, 64, b); });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(threaded, alone) << "type " << type;
    }
}

// A view answers for date k and then k + 1 without being rebuilt, and still after its manager is gone.
TEST(hjm_simulation_end_to_end, views_follow_the_steps_and_outlive_the_manager)
{
    hybrid const   h(1.0);
    auto           manager = h.manager(MERSENNE_TWISTER, 16);
    auto const     curve   = diffusion::diffusion_discount_curve(manager->data(0));
    vector<double> at1(16), at2(16), after(16);
    manager->states_initialize();
    manager->propagate(1);
    curve->discounting(at1, h.dates[1]);
    EXPECT_EQ(curve->valuation_date(), h.dates[1]);
    manager->propagate(2);
    curve->discounting(at2, h.dates[2]);
    EXPECT_EQ(curve->valuation_date(), h.dates[2]);
    // Path 0 must differ between the two dates, so the view is not stuck on date 1.
    EXPECT_NE(at1[0], at2[0]);
    // The view still answers with the date-2 values after the manager is destroyed, because it
    // keeps its storage alive.
    manager.reset();
    curve->discounting(after, h.dates[2]);
    for (size_t p = 0; p < 16; ++p)
        EXPECT_EQ(after[p], at2[p]);
}
// Speeds 2 and 20 over 30 years (speed x time 60 and 600, where the covariance tables leave the doubles): the
// diffusion's model runs on scaled states, unwarned. Five-year bonds keep Hull-White's spread across paths (on the old
// states every path's bond was the curve's at speed 2 by 30 years, and speed 20 was refused) and, deflated, reprice
// the curve in the mean.
TEST(hjm_simulation_end_to_end, fast_mean_reversion_keeps_the_bonds_random)
{
    auto const            rates = std::make_shared<flat_discount_curve>(valuation, 0.03, lognormal_test::act365());
    std::vector<datetime> dates = yearly(30);
    for (double a : {2.0, 20.0})
    {
        captured_log log;
        auto const rate = std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, parameter({a}, {0.01}, 0.0));
        // Building the diffusion at these speeds must not log anything.
        EXPECT_TRUE(log.lines.empty());
        size_t const paths  = 4000;
        auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20251217, paths, dates.size(), 1,
                                                                    0, true, false, MERSENNE_TWISTER, CPU);
        simulation_manager manager(std::vector<std::shared_ptr<diffusion const>>{rate},
                                   std::vector<std::shared_ptr<change_of_measure const>>{
                                       std::make_shared<change_of_measure const>()},
                                   matrix<double>{{1.0}}, config, dates);
        auto const     curve = diffusion::diffusion_discount_curve(manager.data(0));
        vector<double> deflator(paths), bond(paths);
        manager.states_initialize();
        for (size_t k = 1; k < dates.size(); ++k)
        {
            manager.propagate(k);
            // Only years 10, 20 and 30 are checked.
            if (k % 10 != 0)
                continue;
            datetime const t = dates[k], T = t + 5 * 365.0;
            curve->discounting(deflator, t);
            curve->log_df(bond, t, T);
            // Hull-White's: (1 - e^{-5 a}) / a times the short rate's sigma sqrt((1 - e^{-2 a t}) / (2 a)).
            double const spread = sample(bond).error * std::sqrt(double(paths));
            // At speed 2 and year 10: (1 - e^{-10}) / 2 is about 0.5 and sqrt((1 - e^{-40}) / 4)
            // is 0.5, so exact is about 0.01 * 0.25 = 0.0025. At speed 20 it falls to about 0.05 *
            // 0.01 * 0.158, which is about 7.9e-5.
            double const exact  = -std::expm1(-5 * a) / a * 0.01 * std::sqrt(-std::expm1(-2 * a * k) / (2 * a));
            // The simulated spread must be within 6% of the exact value.
            EXPECT_NEAR(spread / exact, 1.0, 0.06) << "speed " << a << ", year " << k;
            for (size_t p = 0; p < paths; ++p)
                deflator[p] *= std::exp(bond[p]);
            estimate const e = sample(deflator);
            EXPECT_NEAR(e.mean, std::exp(rates->log_df(valuation, T)), 3 * e.error) << "speed " << a << ", year " << k;
        }
    }
}
}  // namespace quvira
