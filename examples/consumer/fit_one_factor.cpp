// Quick start 1: fit a one-factor HJM model to a co-terminal strip of at-the-money swaptions and print the fit.
#include <cstdio>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/ir_volatility_table.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

int main()
{
    using namespace quvira;
    datetime const valuation(45658.0);  // dates are days (serial numbers); 45658 is 1 January 2025
    auto const     act365 = std::make_shared<day_count_convention const>();
    auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);

    // Swaptions into swaps ending in 10 years, annual fixed legs, expiring in 1, 2, 3, 5 and 7 years.
    auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), std::vector<tenor>{tenor("1Y"), tenor("2Y"), tenor("3Y"), tenor("5Y"), tenor("7Y")}, tenor("10Y"),
        std::vector<tenor>{}, std::vector<std::vector<double>>{}, false, true, false);
    // The calibration builds one target swaption per configured expiry, five here, in the listed
    // order.
    calibration_ir_hjm const calibration(valuation, curve, configuration, act365);

    // Normal volatilities (absolute: 0.0086 is 86bp) at each swaption's own swap rate.
    double const market_bp[] = {86.0, 88.5, 89.0, 87.5, 85.0};
    std::vector<ir_volatility_table::quote> quotes;
    for (size_t i = 0; i < calibration.swaptions().size(); ++i)
    {
        auto const& swap = *calibration.swaptions()[i]->swaption();
        // Each quote is struck at its swaption's own swap rate and scaled from bp by 1e-4.
        quotes.push_back({swap.expiry(), swap.end(), swap.swap_rate(), 1e-4 * market_bp[i]});
    }
    auto const surface = std::make_shared<ir_volatility_table const>(valuation, quotes);

    // One factor; volatilities between 5bp and 300bp, mean reversion between 0.001 and 1; analytic Jacobian.
    auto const settings = std::make_shared<calibration_hjm_settings const>(
        1, std::vector<double>{0.0005, 0.03}, std::vector<double>{0.001, 1.0}, MEAN_REVERSION_SPEED, false, 60, true,
        false, 1e-10, 0.0, false, true);
    // A 1x1 unit correlation matches the single factor requested in settings.
    auto const fitted = calibration.calibrate(surface, matrix<double>(1, 1, 1.0), settings, {}, nullptr);

    // last_fit describes the calibrate call just made, so it must be read after that call.
    calibration_fit_report const fit = calibration.last_fit();
    std::printf("fit: %s after %zu iterations; worst misfit %.4fbp (%s), root mean square %.4fbp\n",
                fit.solver_status.c_str(), fit.iterations, fit.worst_misfit_bp, fit.worst_target.c_str(),
                fit.rms_misfit_bp);
    std::printf("mean reversion %.4f\n", fitted->decays()(0, 0));
    // Each volatility row holds from the previous date up to volatilities_dates()[r]. fraction
    // turns that date into years from valuation under act365.
    for (size_t r = 0; r < fitted->volatilities().rows(); ++r)
        std::printf("volatility up to %5.2fy: %6.2fbp\n", act365->fraction(valuation, fitted->volatilities_dates()[r]),
                    1e4 * fitted->volatilities()(r, 0));

    model_markovian_hjm const model(*fitted, valuation, {}, true, {});
    std::printf("expiry (y) | market (bp) | model (bp)\n");
    for (auto const& target : calibration.swaptions())
    {
        double const   strike = target->swap_rate();
        // A one-entry root matches the model's single factor; initial_root sets it before
        // implied_volatility is called.
        vector<double> root(1);
        target->initial_root(root, strike, model);
        double const model_vol = target->implied_volatility(strike, model, root, 20, 1e-10);
        // The market volatility is read back from the table at the same strike, giving the number
        // quoted for this target.
        double const market    = target->swaption()->implied_volatility(surface, strike);
        std::printf("%10.2f | %11.2f | %10.2f\n", act365->fraction(valuation, target->swaption()->expiry()),
                    1e4 * market, 1e4 * model_vol);
    }
    return 0;
}
