/*
 * Tests the extended CIR and Black-Karasinski diffusions for rates and credit. Each case is a pair
 * of one-factor diffusions, one rate and one credit, correlated 0.3. `pair_of_diffusions` holds
 * the initial curves and builds the manager, and `simulation` wraps a manager whose states are
 * already initialized, with its discount and survival views. The tests refuse non-finite levels
 * when building, read the diffusion slots directly on zero states, trace zero-volatility
 * Black-Karasinski paths against the level curve, and check that CIR paths reprice the initial
 * curves on average.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_extended_cir.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_black_karasinski.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_extended_cir.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
datetime const valuation(45658.0);
auto const     act365 = std::make_shared<day_count_convention const>();

// Returns count + 1 dates, `days` apart, from the valuation date.
std::vector<datetime> every(double days, int count)
{
    std::vector<datetime> out;
    for (int k = 0; k <= count; ++k)
        out.push_back(valuation + days * k);
    return out;
}

// Every parameter is a 1x1 matrix with one schedule date, so kappa, sigma and the shift are
// constant.
std::shared_ptr<parameter_extended_cir const> cir_parameter(double kappa, double sigma, double shift)
{
    std::vector<datetime> const at{valuation};
    return std::make_shared<parameter_extended_cir const>(matrix<double>{{kappa}}, matrix<double>{{sigma}},
                                                          matrix<double>{{shift}}, matrix<double>{{1.0}}, at, at, at,
                                                          act365);
}

// Levels -3.5 and -3.2 from weeks 0 and 26 (simulation dates), speed 0.1.
std::shared_ptr<parameter_black_karasinski const> bk_parameter(double sigma, std::vector<double> const& levels = {-3.5, -3.2})
{
    // The HJM part sets the speed 0.1 and the volatility sigma. The levels switch at the second
    // schedule date, week 26.
    auto const hjm = std::make_shared<parameter_markovian_hjm>(
        matrix<double>{{0.1}}, matrix<double>{{sigma}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, act365, MEAN_REVERSION_SPEED);
    return std::make_shared<parameter_black_karasinski const>(
        hjm, levels, std::vector<datetime>{valuation, valuation + 26 * 7.0}, 7, 8);
}

// A rate and a credit diffusion of one factor each, correlated 0.3, on `dates`.
struct pair_of_diffusions
{
    std::vector<datetime>                 dates;
    // The rate curve is flat at 0.03. The hazard rate is 0.01 up to 2 years and 0.02 up to 10
    // years.
    std::shared_ptr<discount_curve const> rates  = std::make_shared<flat_discount_curve>(valuation, 0.03, act365);
    std::shared_ptr<survival_curve const> hazard = std::make_shared<piecewise_flat_hazard_curve>(
        valuation, std::vector<datetime>{valuation + 730.0, valuation + 3650.0}, std::vector<double>{0.01, 0.02},
        act365);
    std::shared_ptr<diffusion const> rate, credit;

    std::unique_ptr<simulation_manager> manager(size_t paths) const
    {
        // Two factors, one for each diffusion, with a fixed seed so that runs repeat.
        auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20251216, paths, dates.size(), 2, 0,
                                                                  true, false, MERSENNE_TWISTER, CPU);
        return std::make_unique<simulation_manager>(
            std::vector<std::shared_ptr<diffusion const>>{rate, credit},
            std::vector<std::shared_ptr<change_of_measure const>>{std::make_shared<change_of_measure const>(),
                                                                  std::make_shared<change_of_measure const>()},
            matrix<double>{{1.0, 0.3}, {0.3, 1.0}}, config, dates);
    }
    // The initial discount factor and survival probability, from the curves' logs; the repricing
    // tests compare path means with these.
    double P0(datetime const& t) const { return std::exp(rates->log_df(valuation, t)); }
    double Q0(datetime const& t) const { return std::exp(hazard->log_survival_probability(valuation, t)); }
};

pair_of_diffusions cir_pair(double sigma)
{
    pair_of_diffusions d;
    // Quarterly for 10 years: 41 dates, so step 4 is year 1 and step 40 is year 10.
    d.dates = every(365.0 / 4, 40);
    d.rate  = std::make_shared<diffusion_ir_extended_cir const>(d.dates, d.rates, cir_parameter(0.5, sigma, 0.03));
    d.credit =
        std::make_shared<diffusion_credit_extended_cir const>(d.dates, d.hazard, cir_parameter(0.3, sigma, 0.01));
    return d;
}

pair_of_diffusions bk_pair(double sigma)
{
    pair_of_diffusions d;
    // Weekly for one year: 53 dates, which is also how the slots test tells this pair from the CIR
    // one.
    d.dates  = every(7.0, 52);
    d.rate   = std::make_shared<diffusion_ir_black_karasinski const>(d.dates, d.rates, bk_parameter(sigma));
    d.credit = std::make_shared<diffusion_credit_black_karasinski const>(d.dates, d.hazard, bk_parameter(sigma));
    return d;
}

// A simulation of a pair from zero states, with its two views.
struct simulation
{
    // `manager` is declared before the views, and members are initialized in that order, so
    // `curve` and `survival` can read `manager->data`.
    std::unique_ptr<simulation_manager>   manager;
    std::shared_ptr<discount_curve const> curve;
    std::shared_ptr<survival_curve const> survival;
    vector<double>                        out;
    simulation(pair_of_diffusions const& d, size_t paths)
        : manager(d.manager(paths)), curve(diffusion::diffusion_discount_curve(manager->data(0))),
          survival(diffusion::diffusion_survival_curve(manager->data(1))), out(paths)
    {
        // States are initialized here, so tests can call `propagate(1)` at once.
        manager->states_initialize();
    }
};

struct estimate
{
    double mean, error, farthest;
};

estimate sample(vector<double> const& x, double expected)
{
    // `farthest` is the largest absolute gap between any path and `expected`; it shows whether
    // every path equals the curve, not just the mean.
    double sum = 0, squares = 0, farthest = 0;
    for (double v : x)
    {
        sum += v;
        squares += v * v;
        farthest = std::max(farthest, std::abs(v - expected));
    }
    double const n = double(x.size()), mean = sum / n;
    // Clamping at 0 keeps rounding from giving a negative variance, and so a NaN error, when all
    // paths are equal.
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean) / n), farthest};
}

// The diffusions' slots on the zero fill read at a later date (a simulated view answers only at the date
// reached, so the slots are asked directly): Black-Karasinski paths have discounted nothing yet, extended
// CIR paths carry the curve from the first date, and a price over no time is 0.
// A level that is not a finite number would make every path NaN from the first step that reads it: the model
// refuses it when built, and so the rate and credit diffusions that build it, as the HJM model refuses its own.
TEST(short_rate_diffusions_black_karasinski, a_level_that_is_not_finite_is_refused_when_built)
{
    double const                nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    pair_of_diffusions const    d   = bk_pair(0.2);
    // Only the dates and the curves of this pair are used; each row builds its own parameter.
    std::vector<datetime> const dates = d.dates;
    struct
    {
        std::vector<double> levels;
        char const*         words;
    } const rows[] = {
        {{nan, -3.2}, "the parameter's level 0 (2025-01-01) is nan, not a finite number"},
        {{-3.5, inf}, "the parameter's level 1 (2025-07-02) is inf, not a finite number"},
        {{-3.5, -inf}, "the parameter's level 1 (2025-07-02) is -inf, not a finite number"},
    };
    for (auto const& r : rows)
    {
        auto const p = bk_parameter(0.2, r.levels);
        // Each builder fails in the model's initialize, since both diffusions build that model.
        for (auto const& build : std::vector<std::function<void()>>{
                 [&] { model_black_karasinski(*p, valuation, dates, false); },
                 [&] { diffusion_ir_black_karasinski(dates, d.rates, p); },
                 [&] { diffusion_credit_black_karasinski(dates, d.hazard, p); }})
            testing::expect_error_at(build, {"initialize", "Zivuzevad/models/model_black_karasinski", 50, r.words});
    }
}

TEST(short_rate_diffusions_slots, after_a_zero_fill)
{
    for (auto const& d : {cir_pair(0.1), bk_pair(0.3)})
    {
        // 53 dates means the weekly Black-Karasinski pair; the quarterly CIR pair has 41.
        bool const            bk = d.dates.size() == 53;
        // Five paths; the simulation is needed only for its views, which after initialization
        // stand at the first date.
        simulation const      s(d, 5);
        auto const&           rate   = static_cast<diffusion_ir const&>(*d.rate);
        auto const&           credit = static_cast<diffusion_credit const&>(*d.credit);
        // States by paths, all zero. The diffusions are queried directly with these rather than
        // through a view.
        matrix<double> const  rates(rate.number_of_states(), 5, 0.0), intensities(credit.number_of_states(), 5, 0.0);
        vector<double>        out(5);
        // t is the sixth date: week 5 for Black-Karasinski and quarter 5 for CIR.
        datetime const        t = d.dates[5];
        rate.discounting(out, rates, t);
        EXPECT_EQ(sample(out, bk ? 1.0 : d.P0(t)).farthest, 0.0) << bk;
        credit.survival_probability(out, intensities, t);
        EXPECT_EQ(sample(out, bk ? 1.0 : d.Q0(t)).farthest, 0.0) << bk;
        // A log price from t to t is 0 on every path, whatever the states.
        rate.log_df(out, rates, t, t);
        EXPECT_EQ(sample(out, 0.0).farthest, 0.0) << bk;
        credit.log_conditional_survival_probability(out, intensities, t, t);
        EXPECT_EQ(sample(out, 0.0).farthest, 0.0) << bk;
        // The views after the zero fill stand at the first date: nothing discounted, nothing defaulted.
        s.curve->discounting(out, d.dates[0]);
        EXPECT_EQ(sample(out, 1.0).farthest, 0.0) << bk;
        s.survival->survival_probability(out, d.dates[0]);
        EXPECT_EQ(sample(out, 1.0).farthest, 0.0) << bk;
    }
}

// Without volatility the Black-Karasinski paths discount by the level curve exp(-sum exp(theta_i) dt_i).
TEST(short_rate_diffusions_black_karasinski, zero_volatility_discounts_by_the_level_curve)
{
    pair_of_diffusions const d = bk_pair(0.0);
    simulation               s(d, 7);
    auto const&              curve    = s.curve;
    auto const&              surv     = s.survival;
    vector<double>&          out      = s.out;
    double                   integral = 0.0;
    for (size_t k = 1; k < d.dates.size(); ++k)
    {
        s.manager->propagate(k);
        // Step k ends at week k. Steps 1 to 26 run before the switch at week 26 and use level
        // -3.5, and later steps use -3.2. After one step, the integral is exp(-3.5) * 7 / 365.
        integral += std::exp(k <= 26 ? -3.5 : -3.2) * 7.0 / 365.0;
        curve->discounting(out, d.dates[k]);
        EXPECT_LT(sample(out, std::exp(-integral)).farthest, 1e-15) << k;
        surv->survival_probability(out, d.dates[k]);
        // The credit diffusion uses the same parameter, so its survival follows the same curve.
        EXPECT_LT(sample(out, std::exp(-integral)).farthest, 1e-15) << k;
    }
}

// Rate and credit: E[discounting(t)] = P0(0, t) and E[survival(t)] = Q0(0, t) at 1, 5 and 10 years; with a
// vanishing volatility every path is the curve.
TEST(short_rate_diffusions_extended_cir, simulated_curves_reprice_the_initial_curves)
{
    for (double sigma : {0.1, 1e-15})
    {
        pair_of_diffusions const d = cir_pair(sigma);
        simulation               s(d, 50000);
        auto const&              curve = s.curve;
        auto const&              surv  = s.survival;
        vector<double>&          out   = s.out;
        for (size_t k = 1; k < d.dates.size(); ++k)
        {
            s.manager->propagate(k);
            // Quarters 4, 20 and 40 are years 1, 5 and 10.
            if (k != 4 && k != 20 && k != 40)
                continue;
            for (bool rate : {true, false})
            {
                double const expected = rate ? d.P0(d.dates[k]) : d.Q0(d.dates[k]);
                if (rate)
                    curve->discounting(out, d.dates[k]);
                else
                    surv->survival_probability(out, d.dates[k]);
                estimate const e = sample(out, expected);
                // The extra 1e-11 keeps the test from demanding exact equality when the near-zero
                // volatility makes the standard error vanish.
                EXPECT_NEAR(e.mean, expected, 3 * e.error + 1e-11) << sigma << " " << rate << " " << k;
                if (sigma < 1e-6)
                {
                    EXPECT_LT(e.farthest, 1e-14) << rate << " " << k;
                }
            }
        }
    }
}

TEST(short_rate_diffusions_extended_cir, credit_price_is_the_model_price_plus_the_curve)
{
    pair_of_diffusions const d     = cir_pair(0.1);
    auto const&              model = *std::static_pointer_cast<diffusion_credit_extended_cir const>(d.credit);
    model_extended_cir const same(*model.parameters(), d.dates.front(), d.dates, false);
    // Rows are states and columns are paths; the third path has all states at zero.
    matrix<double>           states{{0.01, -0.005, 0.0}, {0.2, 0.1, 0.0}};
    vector<double>           from_diffusion(3), from_model(3);
    model.log_conditional_survival_probability(from_diffusion, states, d.dates[4], d.dates[12]);
    // The model is rebuilt on the same dates from the diffusion's parameters, so only the curve
    // term can differ.
    same.conditional_price(states, d.dates[4], d.dates[12], from_model);
    double const curve = d.hazard->log_survival_probability(d.dates[4], d.dates[12]);
    for (size_t p = 0; p < 3; ++p)
        EXPECT_EQ(from_diffusion[p], from_model[p] + curve);
}
}  // namespace
}  // namespace quvira
