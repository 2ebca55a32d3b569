// Quick start 3: price a European call on the 10Y - 2Y CMS spread in a two-factor HJM model.
#include <cstdio>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

int main()
{
    using namespace quvira;
    datetime const valuation(45658.0);
    auto const     act365 = std::make_shared<day_count_convention const>();
    auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365);

    // Two factors: mean reversions 0.03 and 0.5, normal volatilities 80bp and 60bp, correlation -0.6.
    std::vector<datetime> const from_valuation{valuation};
    auto const parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.03, 0.5}}, matrix<double>{{0.008, 0.006}}, matrix<double>{{1.0, -0.6}, {-0.6, 1.0}},
        from_valuation, from_valuation, act365, MEAN_REVERSION_SPEED);

    // The option expires in 5 years on S_10Y - S_2Y of swaps starting then, quarterly schedules, unit weights.
    datetime const expiry = datetime_helper::add_tenor(valuation, tenor("5Y"), 1);
    calibration_ir_hjm_spread_option const option(curve, expiry, datetime_helper::add_tenor(expiry, tenor("10Y"), 1),
                                                  datetime_helper::add_tenor(expiry, tenor("2Y"), 1), tenor("3M"),
                                                  act365, 1.0, 1.0, true);
    // The model keeps its covariance on the spread's dates, as the closed form needs.
    model_markovian_hjm const model(*parameter, valuation, {}, true, option.calibration_spread_option()->all_dates());

    vector<double> state(model.number_of_factors(), 0.0), gradient(model.number_of_factors());
    double const   forward = option.spread(model, state);
    std::printf("expected spread under the 5Y measure: %.2fbp\n", 1e4 * forward);
    std::printf("strike - expected spread (bp) | call price (bp of notional)\n");
    for (double strike_bp : {-25.0, 0.0, 25.0, 50.0})
    {
        double const strike = forward + 1e-4 * strike_bp;
        option.initial_root(state, strike, model);
        double const price = option.value(strike, model, state, gradient, true, 50, 1e-12);
        std::printf("%+28.0f | %.4f\n", strike_bp, 1e4 * price);
    }
    std::printf("at-the-money normal volatility (driver): %.2fbp\n",
                1e4 * calibration_ir_hjm::cms_spread_pricing_experimental(valuation, expiry, parameter, curve, true));
    return 0;
}
