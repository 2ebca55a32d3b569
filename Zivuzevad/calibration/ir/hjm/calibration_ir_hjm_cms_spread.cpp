/*
 * Prices an at-the-money option on the spread between a ten-year and a two-year swap rate from a
 * given expiry, with a three-month period, under a Markovian HJM parameter set. It returns the
 * Bachelier implied volatility of that price. It builds the spread target and a model whose
 * covariance dates include the spread's dates. It then takes the spread in the zero state as the
 * strike, finds the exercise boundary from a fresh root and values the call.
 */
#include <memory>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/bachelier.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
double calibration_ir_hjm::cms_spread_pricing_experimental(datetime const& valuation_date, datetime const& expiry,
                                                           std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                                           std::shared_ptr<discount_curve const> const& curve,
                                                           bool forward_measure)
{
    char const* const function = "cms_spread_pricing_experimental";
    if (!parameters)
        details::check_fail(function, hjm_calibration::file, __LINE__, "parameters are null!");
    // An option at or past its expiry has no time value for the volatility to carry.
    if (!(expiry > valuation_date))
        details::check_fail(function, hjm_calibration::file, __LINE__,
                            make_check_message("the expiry ", expiry.to_string(), " must come after the valuation date ",
                                               valuation_date.to_string()));
    auto const     day_count  = std::make_shared<day_count_convention const>(day_count_convention_type(0), nullptr);
    datetime const long_end   = datetime_helper::add_tenor(expiry, tenor("10Y"), 1);
    datetime const short_end  = datetime_helper::add_tenor(expiry, tenor("2Y"), 1);
    // Both weights are 1.0; a true forward_measure makes the spread's decomposition always use
    // rows relative to the expiry.
    auto const     target     = std::make_shared<calibration_ir_hjm_spread_option const>(
        curve, expiry, long_end, short_end, tenor("3M"), day_count, 1.0, 1.0, forward_measure);
    auto const&  spread = *target->calibration_spread_option();
    double const T      = spread.long_swap()->expiry_double();
    double const df0    = spread.dfs()[0];
    if (!(T > 0.0))
        details::check_fail(function, hjm_calibration::file, __LINE__,
                            make_check_message("the expiry ", expiry.to_string(),
                                               " must come after the curve's valuation date, got a time of ", T));

    // An analytic price needs the exact covariance at the expiry: the covariance-on-model-dates mode with the
    // spread's dates among the model dates (the one-step simulation scheme is exact for one factor only).
    auto const model = std::make_shared<model_markovian_hjm const>(*parameters, valuation_date,
                                                                   std::vector<datetime>{}, true, spread.all_dates());
    size_t const   f = model->number_of_factors();
    vector<double> x(f, 0.0), g(f, 0.0);
    // The strike is the spread in the zero state, so the option is at the money.
    double const   K = target->spread(*model, x);
    target->initial_root(x, K, *model);
    // A call, with at most 20 boundary iterations to a 1e-13 tolerance; x enters as the initial
    // root and g receives the gradient.
    double const price = target->value(K, *model, x, g, true, 20, 1e-13);
    // A negative price yields a volatility of 0 instead of being inverted.
    if (price / df0 < 0.0)
        return 0.0;
    return bachelier::implied_volatility(K, K, T, price, df0, 1.0);
}
}  // namespace quvira
