#include "spread_option_demo.h"

#include "spread_option_monte_carlo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/bachelier.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

using namespace quvira;

namespace
{
struct check
{
    double volatility, standard_error;
};

// Monte Carlo of the at-the-money call, the strike being the model's expected spread as in the driver. The
// volatility error is the price error through the Bachelier vega.
check monte_carlo(parameter_markovian_hjm const& parameter, datetime const& valuation, datetime const& expiry,
                  std::shared_ptr<discount_curve const> const& curve, size_t pairs)
{
    auto const day_count = std::make_shared<day_count_convention const>();
    calibration_ir_hjm_spread_option const option(
        curve, expiry, datetime_helper::add_tenor(expiry, tenor("10Y"), 1),
        datetime_helper::add_tenor(expiry, tenor("2Y"), 1), tenor("3M"), day_count, 1.0, 1.0, true);
    auto const&               spread = *option.calibration_spread_option();
    model_markovian_hjm const model(parameter, valuation, {}, true, spread.all_dates());
    size_t const              f = model.number_of_factors();
    matrix<double>            D(spread.all_dates().size(), f);
    model.decompose(D, spread.expiry(), spread.all_dates(), true);
    vector<double> const  x(f, 0.0);
    double const          K  = option.spread(model, x);
    demo::price_estimate const mc = demo::spread_call_monte_carlo(spread, D, K, pairs, 2026);
    double const P0 = spread.dfs()[0], T = spread.expiry_double();
    double const vol = bachelier::implied_volatility(K, K, T, P0 * mc.mean, P0, 1.0);
    // At the money the Bachelier price is P0 vol sqrt(T / 2 pi).
    return {vol, mc.standard_error / std::sqrt(T / (2.0 * M_PI))};
}
}  // namespace

void run_spread_option_demo(std::string const& data, std::ostream& out)
{
    datetime const valuation{45658.0};
    auto const     curve = std::make_shared<flat_discount_curve const>(valuation, 0.03,
                                                                   std::make_shared<day_count_convention const>());
    out << "CMS 10Y - 2Y spread options at the money, normal volatilities (bp), flat 3% curve\n";
    out << " model      | expiry | analytic | Monte Carlo (2 x 10^5 draws) +- one standard error\n";
    for (char const* file : {"hjm_one_factor.json", "parameter_markovian_hjm.json"})
    {
        std::shared_ptr<parameter_markovian_hjm const> const parameter =
            parameter_markovian_hjm::read_from_json(data + "/" + file);
        for (char const* expiry : {"1Y", "5Y", "10Y"})
        {
            datetime const date = datetime_helper::add_tenor(valuation, tenor(expiry), 1);
            double const   vol =
                calibration_ir_hjm::cms_spread_pricing_experimental(valuation, date, parameter, curve, true);
            check const mc = monte_carlo(*parameter, valuation, date, curve, 100000);
            char        row[128];
            std::snprintf(row, sizeof row, " %zu factor%s | %6s | %8.3f | %8.3f +- %.3f\n",
                          parameter->number_of_factors(), parameter->number_of_factors() > 1 ? "s" : " ", expiry,
                          1e4 * vol, 1e4 * mc.volatility, 1e4 * mc.standard_error);
            out << row;
        }
    }
}
