#include "Math/levenberg_marquardt.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_internal.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
using namespace cheyette_calibration;

// The fit works on its own parameter_cheyette, whose HJM set is a copy of the caller's: the caller's set is only
// read.
std::shared_ptr<parameter_cheyette const> calibration_ir_cheyette::calibrate(
    std::shared_ptr<ir_volatility_surface const> const&         surface,
    std::shared_ptr<calibration_cheyette_settings const> const& settings_pointer,
    std::shared_ptr<parameter_markovian_hjm const> const&       parameters) const
{
    last_fit_.keep(calibration_fit_report{});  // a fit that throws leaves no report of an earlier one behind
    check_arguments(swaptions_, surface, settings_pointer, parameters);
    auto const&               settings = *settings_pointer;
    market_quotes const       market   = read_market(swaptions_, surface);
    std::vector<double> const skews    = skew_estimates(swaptions_, market, *parameters);

    size_t const   m = skews.size();
    matrix<double> skew(m, 1);
    for (size_t i = 0; i < m; ++i)
        skew(i, 0) = skews[i];
    auto const&                 dates = parameters->volatilities_dates();
    std::vector<datetime> const skew_dates(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(m));
    auto const parameter = std::make_shared<parameter_cheyette>(parameters, skew, skew_dates, -5.0);
    clamp_start(*parameter, settings);

    // The model reads the set's own dates, which live as long as the set.
    auto const model = std::make_shared<model_cheyette>(*parameter, valuation_date_,
                                                        parameter->parameters()->volatilities_dates(), true, false);

    auto const&    decay_bounds      = settings.decay_bounds();
    auto const&    volatility_bounds = settings.volatility_bounds();
    auto const&    skew_bounds       = settings.skew_bounds();
    vector<double> x(number_of_unknowns(*parameter));
    map_to_R(x, *parameter, decay_bounds, volatility_bounds, skew_bounds);

    model_side fit(swaptions_, model);
    auto const objective = [&](vector<double> const& trial, vector<double>& out) {
        map_from_R(trial, *parameter, decay_bounds, volatility_bounds, skew_bounds);
        model->fill();
        fit.residuals(market, out);
    };

    lm_parameters options(market.residuals, x.size(), static_cast<size_t>(settings.max_iterations()));
    options.apply_calibration_preset(settings.tolerance());
    optimization_algorithm_output const output = levenberg_marquardt(options, objective)(x);
    if (settings.debug())
        output.print();

    // Whatever the solver evaluated last, the returned set holds its best point.
    vector<double> best(market.residuals);
    objective(x, best);
    auto const report = fit_report(swaptions_, market, best, output);
    calibration_fit::warn_on_miss(report, settings.tolerance(), {"calibrate", file, __LINE__});
    model->warn_on_runaway({"calibrate", file, __LINE__});
    last_fit_.keep(report);
    return parameter;
}
}  // namespace quvira
