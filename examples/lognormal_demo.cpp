#include "lognormal_demo.h"

#include "demo_statistics.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <vector>

#include "Market/equity_spot.h"
#include "Market/flat_discount_curve.h"
#include "Market/constant_fx_spot.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_helper.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"
#include "Zivuzevad/diffusion/equity/id/diffusion_equity_id.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "Zivuzevad/diffusion/fx/id/diffusion_fx_id.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/persistence/dynamic_forms.h"
#include "Zivuzevad/persistence/market_formats.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation(45658.0);
auto const     act365 = std::make_shared<day_count_convention const>();

std::vector<datetime> const from_valuation{valuation};
matrix<double> const        one(1, 1, 1.0);

// One factor with speed 0.1 (HJM) or none (lognormal), constant volatility.
std::shared_ptr<parameter_markovian_hjm const> one_factor(double volatility)
{
    return std::make_shared<parameter_markovian_hjm const>(matrix<double>(1, 1, 0.1), matrix<double>(1, 1, volatility),
                                                           one, from_valuation, from_valuation, act365,
                                                           MEAN_REVERSION_SPEED);
}
std::shared_ptr<parameter_lognormal const> lognormal(double volatility)
{
    return std::make_shared<parameter_lognormal const>(matrix<double>(1, 1, volatility), one, from_valuation, act365);
}
}  // namespace

void run_lognormal_demo(std::string const& data, std::ostream& out)
{
    std::ifstream in(data + "/simulation_identifiers.json");
    if (!in)
        throw std::runtime_error("cannot open " + data + "/simulation_identifiers.json");
    persistence::json input = persistence::json::parse(in);

    std::shared_ptr<discount_id const> numeraire_curve;
    persistence::from_json(input["measure"], numeraire_curve);
    std::vector<std::shared_ptr<diffusion_id const>> requested;
    for (auto& record : input["ids"])
    {
        std::shared_ptr<diffusion_id const> id;
        persistence::from_json_dynamic(record, id);
        requested.push_back(id);
    }

    auto container = std::make_shared<any_container>();
    out << "Discovery of a " << numeraire_curve->ccy()->to_string() << "-numeraire simulation\n";
    out << "  without a measure it asks for: "
        << (simulation_helper::discovery(requested, container).front().value().index() == 2 ? "the measure" : "?")
        << "\n";
    container->insert(std::shared_ptr<config_data_id const>(std::make_shared<measure_id const>()),
                      std::shared_ptr<config_data const>(std::make_shared<measure const>(numeraire_curve)));
    auto const found = simulation_helper::discovery(requested, container);
    for (auto const& id : found)
    {
        auto const text = std::get<0>(id.value())->to_string();
        bool       asked = false;
        for (auto const& r : requested)
            asked = asked || r->to_string() == text;
        out << "  " << (asked ? "asked " : "added ") << text << "\n";
    }

    // Flat curves and one-factor HJM rates per currency; rates first, the numeraire's first of all.
    std::vector<datetime> dates;
    for (int y = 0; y <= 5; ++y)
        dates.push_back(valuation + 365.0 * y);
    std::map<std::string, double> const level = {{"EUR", 0.025}, {"USD", 0.04}};
    std::map<std::string, std::shared_ptr<discount_curve const>> curves;
    std::vector<std::shared_ptr<diffusion const>>               diffusions;
    for (std::string ccy : {"EUR", "USD"})
    {
        curves[ccy] = std::make_shared<flat_discount_curve const>(valuation, level.at(ccy), act365);
        diffusions.push_back(std::make_shared<diffusion_ir_markovian_hjm const>(dates, curves[ccy], one_factor(0.01)));
    }
    diffusions.push_back(std::make_shared<diffusion_fx_lognormal const>(
        dates, std::make_shared<constant_fx_spot const>(valuation, 1.1), curves["EUR"], curves["USD"], lognormal(0.1)));
    diffusions.push_back(std::make_shared<diffusion_equity_lognormal const>(dates, 4000.0, curves["EUR"], lognormal(0.2)));

    // Factors in diffusion order: EUR rate, USD rate, EURUSD, equity. The FX rate moves with both rates and the
    // equity with the EUR rate.
    size_t const   paths = 20000;
    matrix<double> correlation(4, 4, 0.0);
    for (size_t i = 0; i < 4; ++i)
        correlation(i, i) = 1.0;
    correlation(0, 1) = correlation(1, 0) = 0.4;
    correlation(0, 2) = correlation(2, 0) = 0.3;
    correlation(1, 2) = correlation(2, 1) = -0.5;
    correlation(0, 3) = correlation(3, 0) = 0.2;
    auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 2026, paths, dates.size(), 4, 0, true,
                                                               false, MERSENNE_TWISTER, CPU);
    // The simulation runs under the EUR measure. The USD rate's model is written under the USD measure, so its
    // normal is shifted by its correlation with EURUSD times EURUSD's volatility over each step (the quanto
    // drift); the EUR rate, EURUSD (EUR per USD) and the EUR equity need no shift.
    auto const     fx_parameters = std::static_pointer_cast<diffusion_fx_lognormal const>(diffusions[2])->parameters();
    model_lognormal const fx_model(*fx_parameters, valuation, dates);
    auto const            usd_shift = [&] {
        matrix<double> fx_step_volatilities = fx_model.incremental_volatilities();
        return std::make_shared<change_of_measure const>(matrix<double>(1, 1, correlation(1, 2)),
                                                         std::move(fx_step_volatilities));
    };

    // (mean - expected) / standard error of E[D_EUR FX] against P_USD(0, T) and of E[D_EUR equity] against 1, per
    // year, with or without the USD rate's shift.
    auto const martingale_errors = [&](bool shifted) {
        std::vector<std::shared_ptr<change_of_measure const>> measures(4, std::make_shared<change_of_measure const>());
        if (shifted)
            measures[1] = usd_shift();
        simulation_manager m(std::vector<std::shared_ptr<diffusion const>>(diffusions), std::move(measures), correlation,
                             config, dates);
        auto const         eur    = diffusion::diffusion_discount_curve(m.data(0));
        auto const         eurusd = diffusion::diffusion_fx_spot(m.data(2));
        auto const         sx5e   = diffusion::diffusion_equity_spot(m.data(3));
        std::vector<std::pair<double, double>> errors;
        m.states_initialize();
        vector<double> deflator(paths);
        for (size_t k = 1; k < dates.size(); ++k)
        {
            m.propagate(k);
            eur->discounting(deflator, dates[k]);
            std::vector<double> fx(paths), equity(paths);
            vector<double> const x = eurusd->spots(), s = sx5e->spots();
            for (size_t p = 0; p < paths; ++p)
            {
                fx[p]     = deflator[p] * x[p];
                equity[p] = deflator[p] * s[p];
            }
            errors.emplace_back(error_in_standard_errors(fx, curves["USD"]->df(dates[k])),
                                error_in_standard_errors(equity, 1.0));
        }
        return errors;
    };

    auto const shifted = martingale_errors(true);
    auto const missing = martingale_errors(false);  // the manager warns about the missing shift
    out << "Martingale checks, " << paths << " paths, (mean - expected) in standard errors of the mean; relative spots\n"
        << "(1 at the start); correlations EUR-USD 0.4, EUR-EURUSD 0.3, USD-EURUSD -0.5, EUR-equity 0.2\n";
    out << "  year   E[D_EUR FX] vs P_USD(0,T)   E[D_EUR equity] vs 1   E[D_EUR FX] without the USD shift\n"
        << std::fixed << std::setprecision(2);
    for (size_t k = 0; k < shifted.size(); ++k)
        out << "  " << std::setw(4) << k + 1 << "   " << std::setw(24) << shifted[k].first << "   " << std::setw(20)
            << shifted[k].second << "   " << std::setw(33) << missing[k].first << "\n";
}
