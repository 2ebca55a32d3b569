/*
 * Turns a targets configuration into the ordered swaption targets, maps a Cheyette set's fitted
 * values to and from unbounded solver coordinates, and copies a finished fit back into a caller's
 * writable HJM set. The constructor fills `swaptions_` once; every fit afterwards reads the
 * targets in that order. The writable `calibrate` overload runs the read-only one first and only
 * then writes the caller's set, so a fit that throws changes nothing. `map_to_R` and `map_from_R`
 * build the same `unknowns` from the parameter and bounds, so each unknown k uses the same state
 * position and bounds in both directions.
 */
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_internal.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
using cheyette_calibration::file;
using cheyette_calibration::unknowns;

calibration_ir_cheyette::calibration_ir_cheyette(
    datetime const& valuation_date, std::shared_ptr<discount_curve const> const& curve,
    std::shared_ptr<calibration_ir_targets_configuration const> const& configuration,
    std::shared_ptr<day_count_convention const> const&                day_convention)
    : valuation_date_(valuation_date), day_convention_(day_convention)
{
    auto const& c       = *configuration;
    auto const& strikes = c.strikes();
    swaptions_.reserve(c.expiries().size());
    auto const add = [&](datetime const& expiry, datetime const& end) {
        size_t const k = swaptions_.size();
        // k counts the targets already built, so strike lists are used in target order. For
        // example, with three expiries and both kinds on, the caplets take strikes[0] to
        // strikes[2] and the co-terminal targets take strikes[3] onwards.
        if (k >= strikes.size())
            details::check_fail("calibration_ir_cheyette", file, __LINE__,
                                make_check_message("the targets configuration has ", strikes.size(),
                                                   " strike lists, too few for target ", k, " (expiry ",
                                                   expiry.to_string(), ")"));
        swaptions_.push_back(std::make_shared<calibration_ir_cheyette_swaption const>(
            true, curve, expiry, end, c.frequency(), day_convention, strikes[k], true));
    };
    // Caplets are added before co-terminal targets, and this order fixes which strike list each
    // target gets.
    if (c.include_caplets())
        for (tenor const& e : c.expiries())
        {
            datetime const expiry = datetime_helper::add_tenor(valuation_date, e, 1);
            add(expiry, datetime_helper::add_tenor(expiry, c.frequency(), 1));
        }
    if (c.include_coterminal())
    {
        datetime const end = datetime_helper::add_tenor(valuation_date, c.coterminal(), 1);
        for (tenor const& e : c.expiries())
        {
            datetime const expiry = datetime_helper::add_tenor(valuation_date, e, 1);
            // An expiry on or after the co-terminal date builds no target, so it uses up no strike
            // list either.
            if (expiry < end)
                add(expiry, end);
        }
    }
}

calibration_ir_cheyette::~calibration_ir_cheyette() = default;

std::shared_ptr<parameter_cheyette const> calibration_ir_cheyette::calibrate(
    std::shared_ptr<ir_volatility_surface const> const&         surface,
    std::shared_ptr<calibration_cheyette_settings const> const& settings,
    std::shared_ptr<parameter_markovian_hjm> const&             parameters) const
{
    // Converting to a pointer to const selects the read-only overload; passing `parameters`
    // unchanged would resolve to this same overload again.
    auto result = calibrate(surface, settings, std::shared_ptr<parameter_markovian_hjm const>(parameters));
    // Reached only by a fit that succeeded: the caller's set takes the fitted values in one write.
    std::vector<double> state(parameters->state_parameters_size());
    // The fitted set's HJM parameters were built from the caller's, so both use the same state
    // layout and this buffer size fits both.
    result->parameters()->get_state_parameters(state.data());
    parameters->set_state_parameters(state.data());
    return result;
}

void calibration_ir_cheyette::map_from_R(vector<double> const& x, parameter_cheyette& parameter,
                                         std::vector<double> const& decay_bounds,
                                         std::vector<double> const& volatility_bounds,
                                         std::vector<double> const& skew_bounds)
{
    // Both maps need x to hold exactly one entry per unknown.
    if (x.size() != cheyette_calibration::number_of_unknowns(parameter))
        details::check_fail("map_from_R", file, 404, "out of range!");
    unknowns const      u(parameter, decay_bounds, volatility_bounds, skew_bounds);
    // The full current state is the starting point, so entries that are not unknowns keep their
    // values.
    std::vector<double> state = u.state(parameter);
    for (size_t k = 0; k < u.size(); ++k)
        state[u.position(k)] = hjm_calibration::from_x(x[k], u.bounds_of(k));
    parameter.set_state_parameters(state.data());
}

void calibration_ir_cheyette::map_to_R(vector<double>& x, parameter_cheyette const& parameter,
                                       std::vector<double> const& decay_bounds,
                                       std::vector<double> const& volatility_bounds,
                                       std::vector<double> const& skew_bounds)
{
    if (x.size() != cheyette_calibration::number_of_unknowns(parameter))
        details::check_fail("map_to_R", file, 446, "out of range!");
    unknowns const            u(parameter, decay_bounds, volatility_bounds, skew_bounds);
    // Reads the same positions that `map_from_R` writes, so a round trip through both maps gives
    // back the starting values.
    std::vector<double> const state = u.state(parameter);
    for (size_t k = 0; k < u.size(); ++k)
        x[k] = hjm_calibration::to_x(state[u.position(k)], u.bounds_of(k));
}
}  // namespace quvira
