#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"
#include "Zivuzevad/diffusion/sample_estimate.h"
#include "Zivuzevad/models/cheyette_test_support.h"

namespace quvira
{
namespace
{
using hjm_test::at;
using hjm_test::valuation;

auto const act365 = std::make_shared<day_count_convention const>();
auto const curve  = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365);

// One factor of decay 0.03 with half-yearly volatilities to the expiry, one skew from the valuation date and a
// long-term level.
struct skewed_model
{
    std::vector<datetime>                     volatility_dates = hjm_test::dates({0, 0.5, 1, 1.5, 2});
    std::shared_ptr<parameter_markovian_hjm>  hjm;
    std::shared_ptr<parameter_cheyette const> parameter;

    skewed_model(double skew, double level)
    {
        std::vector<double> const vols = {0.010, 0.012, 0.009, 0.011, 0.010};
        matrix<double>            volatilities(vols.size(), 1);
        for (size_t i = 0; i < vols.size(); ++i)
            volatilities(i, 0) = vols[i];
        hjm = std::make_shared<parameter_markovian_hjm>(matrix<double>(1, 1, 0.03), volatilities,
                                                        matrix<double>(1, 1, 1.0), std::vector{valuation},
                                                        volatility_dates, act365, MEAN_REVERSION_SPEED);
        parameter = std::make_shared<parameter_cheyette const>(hjm, matrix<double>(1, 1, skew),
                                                               std::vector<datetime>{valuation}, level);
    }
};

// The simulated discount factors from the expiry to every swap date, and the discounting to the expiry.
struct simulated_swap
{
    vector<double>                   discounting;
    std::vector<std::vector<double>> factors;  // one vector per path

    simulated_swap(skewed_model const& m, interest_rate_swap const& swap, size_t steps_per_year, size_t paths)
        : discounting(paths), factors(paths, std::vector<double>(swap.all_dates().size()))
    {
        datetime const        expiry = swap.all_dates().front();
        std::vector<datetime> dates;
        for (size_t k = 0; dates.empty() || dates.back() < expiry; ++k)
            dates.push_back(valuation + std::round(365.0 * k / steps_per_year));
        auto const rate   = std::make_shared<diffusion_ir_cheyette const>(dates, curve, m.parameter);
        auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261216, paths, dates.size(), 1,
                                                                  0, true, false, MERSENNE_TWISTER, CPU);
        simulation_manager manager({rate}, {std::make_shared<change_of_measure const>()},
                                   *rate->factor_correlation(), config, dates);
        manager.states_initialize();
        for (size_t k = 1; k < dates.size(); ++k)
            manager.propagate(k);
        auto const     view = diffusion::diffusion_discount_curve(manager.data(0));
        vector<double> log_df(paths);
        view->discounting(discounting, expiry);
        for (size_t j = 0; j < swap.all_dates().size(); ++j)
        {
            view->log_df(log_df, expiry, swap.all_dates()[j]);
            for (size_t p = 0; p < paths; ++p)
                factors[p][j] = std::exp(log_df[p]);
        }
    }

    // The swaption's price and standard error: the mean discounted exercise value, with the discounted swap (of
    // known mean) as control variate.
    simulation_test::estimate price(interest_rate_swap const& swap, double K, double side) const
    {
        size_t const        paths = factors.size();
        std::vector<double> payoff(paths), control(paths);
        for (size_t p = 0; p < paths; ++p)
        {
            double const v = side * discounting[p] * swap.value(K, factors[p]);
            payoff[p]      = std::max(v, 0.0);
            control[p]     = v - side * swap.annuity() * (swap.swap_rate() - K);
        }
        return simulation_test::controlled_sample(payoff, control);
    }
};

// The mixture pricer against the Cheyette diffusion simulated to the expiry of a 2Y x 3Y annual swaption, payer
// and receiver, at the money and 100bp out of the money, in normal volatility: within 3 standard errors plus the
// pricer's own error. Skew 0.3 barely bends the smile; skew 5 gives it a slope of about 3bp per 100bp, which the
// pricer must follow. The pricer's error, measured once in Release on these cases with 4,000,000 paths (seed
// 20261216, Mersenne Twister, the control variate below): at most 0.05bp from the simulation (standard error
// 0.04bp) with 24 steps a year, at most 0.024bp with 96; so 0.1bp is allowed for it.
TEST(calibration_ir_cheyette_swaption_monte_carlo, mixture_prices_the_simulated_swaptions)
{
    size_t const paths = 40000, steps_per_year = 24;
    double const pricer_error = 0.1e-4;
    for (double const skew : {0.3, 5.0})
    {
        SCOPED_TRACE(skew);
        skewed_model const   m(skew, -5.0);
        model_cheyette const model(*m.parameter, valuation, m.volatility_dates, true, false);
        std::shared_ptr<model_cheyette const> const shared(std::shared_ptr<model_cheyette const>{}, &model);
        calibration_ir_cheyette_swaption const      probe(true, curve, at(2), at(5), tenor("1Y"), act365, {}, true);
        auto const&                                 swap = *probe.swaptions()->swap();
        simulated_swap const                        simulation(m, swap, steps_per_year, paths);
        double const                                S = probe.swap_rate();
        for (bool const payer : {true, false})
        {
            double const                           side = payer ? 1.0 : -1.0;
            std::vector<double> const              strikes = {S, S + side * 0.01};
            calibration_ir_cheyette_swaption const target(payer, curve, at(2), at(5), tenor("1Y"), act365, strikes,
                                                          true);
            std::vector<double>                    volatilities;
            target.values(volatilities, shared, model.variance(at(2)));
            for (size_t k = 0; k < strikes.size(); ++k)
            {
                auto const   mc    = simulation.price(swap, strikes[k], side);
                double const mcvol = swap.implied_volatility(mc.mean, strikes[k], side);
                double       a     = 1.0;
                double const vega  = swap.implied_volatility_aad(a, mcvol, strikes[k]);
                EXPECT_NEAR(volatilities[k], mcvol, 3.0 * mc.error / vega + pricer_error)
                    << (payer ? "payer" : "receiver") << " at K - S = " << strikes[k] - S;
            }
        }
    }
}
}  // namespace
}  // namespace quvira
