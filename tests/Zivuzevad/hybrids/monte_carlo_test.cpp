/*
 * Checks end to end that equity volatilities calibrated beside two-factor HJM rates reproduce
 * their target variances when both diffusions are simulated. The targets lie on a quarterly
 * three-year grid. The calibrated parameters and the rates drive two diffusions on a flat 2.5%
 * curve. simulation_manager runs them under the same 3x3 correlation given to the calibration.
 * After each propagate, the sample variance of the log spot must match that date's target within
 * three standard errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Market/equity_spot.h"
#include "Market/flat_discount_curve.h"
#include "Market/fx_spot.h"
#include "hybrid_test_support.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"

namespace quvira
{
using namespace hybrid_test;

// Calibrate an equity term structure beside two-factor HJM rates, simulate both diffusions correlated by
// the very matrix given to the calibration, and measure the variance of the log spot at every grid date:
// it is the target, within 3 standard errors of a sample variance, sqrt((m4 - s^4) / n).
TEST(lognormal_hybrid_monte_carlo, the_simulated_equity_reprices_the_target_variances)
{
    std::vector<double> days;
    // Rounds to whole days: quarters 1, 2 and 3 give 91, 183 and 274 days (182.5 rounds up).
    for (int q = 0; q <= 12; ++q)
        days.push_back(std::round(365.0 * q / 4));
    auto const dates = grid(days);
    auto const rates = hjm({{0.05, 0.6}}, {{0.012, 0.009}}, unit_correlation(2, -0.4), {valuation}, {valuation});
    matrix<double> caller{{1.0, -0.4, -0.3}, {-0.4, 1.0, 0.2}, {-0.3, 0.2, 1.0}};
    lognormal_equity_with_mhjm_ir const hybrid(valuation, caller, rates);
    std::vector<double>                 targets;
    for (size_t i = 0; i < dates.size(); ++i)
    {
        // The volatility falls linearly with time, so at T = 3 it is 0.19 and the target is 0.19^2
        // * 3 = 0.1083; date 0 has target 0.
        double const T = days[i] / 365.0, vol = 0.22 - 0.01 * T;
        targets.push_back(vol * vol * T);
    }
    auto const equity_parameters = hybrid.calibrate(dates, targets, act365());

    auto const curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365());
    auto const rate   = std::make_shared<diffusion_ir_markovian_hjm const>(dates, curve, rates);
    auto const equity = std::make_shared<diffusion_equity_lognormal const>(dates, 1.0, curve, equity_parameters);
    size_t const paths  = 20000;
    auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 7, paths, dates.size(), 3, 0, true,
                                                                 false, MERSENNE_TWISTER, CPU);
    // The caller matrix is passed here as well as to the calibration, so the simulated correlation
    // is the one the volatilities were fitted under.
    simulation_manager m({rate, equity},
                         {std::make_shared<change_of_measure const>(), std::make_shared<change_of_measure const>()},
                         caller, config, dates);
    // data(1) is the second diffusion in the list, the equity; its spots are read after every
    // propagate.
    auto const spots = diffusion::diffusion_equity_spot(m.data(1));
    // States must be initialized before the first propagate, and steps run in date order from 1.
    m.states_initialize();
    for (size_t k = 1; k < dates.size(); ++k)
    {
        m.propagate(k);
        vector<double> const s = spots->spots();
        double               mean = 0.0;
        for (double v : s)
            mean += std::log(v) / double(paths);
        double m2 = 0.0, m4 = 0.0;
        for (double v : s)
        {
            double const d = std::log(v) - mean;
            m2 += d * d / double(paths);
            m4 += d * d * d * d / double(paths);
        }
        // The standard error of a sample variance: for normal draws m4 = 3 m2^2, so at the final
        // target 0.1083 and 20000 paths it is about 0.1083 * sqrt(2/20000) ≈ 0.0011.
        double const error = std::sqrt((m4 - m2 * m2) / double(paths));
        EXPECT_NEAR(m2, targets[k], 3 * error) << "date " << k;
    }
}
}  // namespace quvira
