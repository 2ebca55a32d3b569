/*
 * Runs one calibration of the Markovian HJM parameters to swaption volatilities. It checks the
 * arguments, reads each target's market implied volatility, builds a clamped starting parameter
 * set and a model on it, and maps the parameters to unbounded unknowns. A Levenberg–Marquardt
 * solver then drives the objective, whose residuals write trial unknowns back into that same
 * parameter set and model. It gets an analytic Jacobian only when the settings ask for AAD. After
 * the solve the residuals are re-run at the returned point, the misfits go into a fit report, and
 * the updated parameter set is returned.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/logger.h"
#include "Core/text.h"
#include "Math/levenberg_marquardt.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
using namespace hjm_calibration;

// With the all-targets flag every target is fitted; otherwise only the first min(unknowns,
// targets), e.g. 8 unknowns and 12 swaptions fit targets 0 to 7.
size_t calibration_ir_hjm::number_of_calibrated_targets(calibration_hjm_settings const& settings,
                                                        parameter_markovian_hjm const&  p) const
{
    size_t const N = swaptions_.size();
    return settings.calibrate_to_all_target_flag() ? N : std::min(number_of_unknowns(settings, p), N);
}

std::shared_ptr<parameter_markovian_hjm const> calibration_ir_hjm::calibrate(
    std::shared_ptr<ir_volatility_surface const> const& surface, matrix<double> const& correlation,
    std::shared_ptr<calibration_hjm_settings const> const& settings_pointer, std::vector<double> const& strikes,
    std::shared_ptr<parameter_markovian_hjm const> const& initial) const
{
    last_fit_.keep({});  // a fit that throws leaves no report, not the one before it
    check_arguments(correlation, settings_pointer, strikes);
    auto const&  settings = *settings_pointer;
    // No strikes means each target is priced at its own swap rate.
    auto const   strike   = [&](size_t i) { return strikes.empty() ? swaptions_[i]->swap_rate() : strikes[i]; };
    size_t const N        = swaptions_.size();

    std::vector<double> market(N);
    for (size_t i = 0; i < N; ++i)
        market[i] = swaptions_[i]->swaption()->implied_volatility(surface, strike(i));
    check_market(market);

    auto const          P = initial_parameter(market, settings, correlation, day_count_, initial);
    model_markovian_hjm model(*P, valuation_date_, {}, true, {});
    // Only the first m targets get roots, residual rows and misfits; the remaining targets only
    // had their market volatilities read and checked.
    size_t const        m = number_of_calibrated_targets(settings, *P);
    size_t const        f = P->number_of_factors();
    std::vector<double> model_volatilities(m, 0.0);
    matrix<double>      roots(m, f, 0.0);
    // Each fitted target's boundary search starts from a root found in the starting model, and the
    // residuals reuse these rows.
    for (size_t i = 0; i < m; ++i)
    {
        auto row = roots.row(i);
        swaptions_[i]->initial_root(row, strike(i), model);
    }

    size_t const   u = number_of_unknowns(settings, *P);
    size_t const   r = number_of_regularization_terms(settings, *P);
    vector<double> x(u);
    map_to_R(x, *P, settings.decay_bounds(), settings.volatility_bounds(), settings.calibrate_correlation_flag());
    // Must run before the objective's Jacobian, which sizes each target's adjoint array by this
    // length.
    size_t const adjoint_size = assign_adjoint_offsets(*P, model);

    // Records only serve the analytic Jacobian: the differenced one prices without them.
    bool const                       analytic = settings.jacobian_with_aad_flag();
    std::vector<double>              evaluated;
    std::vector<hjm_swaption_record> records(analytic ? m : 0);
    hjm_calibration::objective const fit{swaptions_, strikes,      market,       settings,
                                         *P,         model,        roots,        model_volatilities,
                                         &evaluated, adjoint_size, analytic ? &records : nullptr};
    auto const residuals = [&fit](vector<double> const& trial, vector<double>& out) { fit.residuals(trial, out); };
    auto const jacobian  = [&fit](vector<double> const& trial, matrix<double>& J) { fit.jacobian(trial, J); };

    // There are m target rows plus r regularization rows over u unknowns; max_iterations was
    // checked non-negative before this cast.
    lm_parameters parameters(m + r, u, static_cast<size_t>(settings.max_iterations()));
    parameters.apply_calibration_preset(settings.tolerance());
    levenberg_marquardt const solver = analytic ? levenberg_marquardt(parameters, residuals, jacobian)
                                           : levenberg_marquardt(parameters, residuals);
    optimization_algorithm_output const output = solver(x);
    if (settings.debug())
        output.print();

    // The solver's last evaluation need not be its best point: leave the parameters, the model volatilities
    // and the table at the point it returned.
    vector<double> final_residuals(m + r);
    residuals(x, final_residuals);
    // Clears the flag that assign_adjoint_offsets set, so a later assignment gives this parameter
    // set an offset again instead of skipping it.
    P->set_offset_assigned(false);
    std::vector<double> misfits(m);
    for (size_t i = 0; i < m; ++i)
        misfits[i] = 1e4 * std::abs(market[i] - model_volatilities[i]);
    auto const report = calibration_fit::summarize(output, misfits, [this](size_t i) { return target_name(i); });
    calibration_fit::warn_on_miss(report, settings.tolerance(), {"calibrate", file, __LINE__});
    // Stored only once every step above has succeeded.
    last_fit_.keep(report);
    if (settings.debug())
        log_results(static_cast<int>(f), market, model_volatilities);
    return P;
}
}  // namespace quvira
