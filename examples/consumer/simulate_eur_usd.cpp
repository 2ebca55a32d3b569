// Quick start 2: simulate EUR and USD rates and EURUSD (EUR per USD) under the EUR measure, the USD rate shifted
// to that measure, and check that deflated USD bonds converted to EUR are martingales.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Market/constant_fx_spot.h"
#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

int main()
{
    using namespace quvira;
    datetime const valuation(45658.0);
    auto const     act365 = std::make_shared<day_count_convention const>();
    std::vector<datetime> dates;  // quarterly for five years; the first date is the valuation date
    for (int q = 0; q <= 20; ++q)
        dates.push_back(valuation + 365.0 * q / 4);
    std::vector<datetime> const from_valuation{valuation};

    // One-factor rates (mean reversion 0.05, normal volatility 100bp) and a 10% lognormal EURUSD.
    auto const rates = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>(1, 1, 0.05), matrix<double>(1, 1, 0.01), matrix<double>(1, 1, 1.0), from_valuation,
        from_valuation, act365, MEAN_REVERSION_SPEED);
    auto const fx = std::make_shared<parameter_lognormal const>(matrix<double>(1, 1, 0.10), matrix<double>(1, 1, 1.0),
                                                                from_valuation, act365);
    auto const eur = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);
    auto const usd = std::make_shared<flat_discount_curve const>(valuation, 0.04, act365);
    std::vector<std::shared_ptr<diffusion const>> diffusions = {
        std::make_shared<diffusion_ir_markovian_hjm const>(dates, eur, rates),  // the numeraire's rate comes first
        std::make_shared<diffusion_ir_markovian_hjm const>(dates, usd, rates),  // the FX rate's foreign curve second
        std::make_shared<diffusion_fx_lognormal const>(dates, std::make_shared<constant_fx_spot const>(valuation, 1.1),
                                                       eur, usd, fx)};

    // Correlations of the factors' normals, in diffusion order: EUR, USD, EURUSD.
    matrix<double> const correlation{{1.0, 0.6, 0.3}, {0.6, 1.0, -0.4}, {0.3, -0.4, 1.0}};

    // The USD rate's model is written under the USD measure: shift its normal by rho(USD, EURUSD) times EURUSD's
    // volatility over each step. The EUR rate and EURUSD need no shift under the EUR measure.
    model_lognormal const fx_model(*fx, valuation, dates);
    matrix<double>        fx_step_volatilities = fx_model.incremental_volatilities();
    std::vector<std::shared_ptr<change_of_measure const>> measures = {
        std::make_shared<change_of_measure const>(),
        std::make_shared<change_of_measure const>(matrix<double>(1, 1, correlation(1, 2)),
                                                  std::move(fx_step_volatilities)),
        std::make_shared<change_of_measure const>()};

    size_t const paths  = 50000;
    auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 7, paths, dates.size(), 3, 0, true,
                                                              false, MERSENNE_TWISTER, CPU);
    simulation_manager simulation(std::move(diffusions), std::move(measures), correlation, config, dates);
    auto const         eur_view    = diffusion::diffusion_discount_curve(simulation.data(0));
    auto const         eurusd_view = diffusion::diffusion_fx_spot(simulation.data(2));

    std::printf("year | E[D_EUR(T) X(T)/X(0)] | P_USD(0,T) | difference in standard errors\n");
    simulation.states_initialize();
    vector<double> deflator(paths);
    for (size_t k = 1; k < dates.size(); ++k)
    {
        simulation.propagate(k);
        if (k % 4 != 0)
            continue;
        eur_view->discounting(deflator, dates[k]);
        vector<double> const relative_spot = eurusd_view->spots();  // X(t) / X(0)
        double sum = 0, squares = 0;
        for (size_t p = 0; p < paths; ++p)
        {
            double const v = deflator[p] * relative_spot[p];
            sum += v;
            squares += v * v;
        }
        double const mean = sum / paths, error = std::sqrt((squares / paths - mean * mean) / paths);
        double const bond = usd->df(dates[k]);
        std::printf("%4zu | %21.6f | %10.6f | %+.2f\n", k / 4, mean, bond, (mean - bond) / error);
    }
    return 0;
}
