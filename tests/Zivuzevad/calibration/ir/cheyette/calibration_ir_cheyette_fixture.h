/*
 * Shared helpers for Cheyette calibration tests, all working from a flat 3% curve at the valuation
 * date. They build annual target configurations, one-factor HJM and Cheyette parameter sets,
 * calibration settings and models. hjm_set feeds cheyette_set, whose result feeds model_of.
 * model_volatilities and model_surface then price a calibration's swaption targets in such a
 * model. The access struct forwards to the calibration's private mapping between a parameter set
 * and a plain vector.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/ir_volatility_function.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/hjm_test_support.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
// The private parameter map, for tests only.
struct calibration_ir_cheyette_access
{
    using bounds = std::vector<double>;
    // Fills x through the calibration's own mapping, passing the three bound vectors through
    // unchanged; from_R is the reverse call, so a test can compare a round trip.
    static void to_R(vector<double>& x, parameter_cheyette const& p, bounds const& d, bounds const& v, bounds const& s)
    {
        calibration_ir_cheyette::map_to_R(x, p, d, v, s);
    }
    static void from_R(vector<double> const& x, parameter_cheyette& p, bounds const& d, bounds const& v, bounds const& s)
    {
        calibration_ir_cheyette::map_from_R(x, p, d, v, s);
    }
};

namespace cheyette_calibration_test
{
using hjm_test::at;
using hjm_test::valuation;

inline auto const act365 = std::make_shared<day_count_convention const>();
inline auto const curve  = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365);

// Moves d forward by the tenor named in t, such as "6M", with datetime_helper's count fixed at 1.
inline datetime after(datetime const& d, char const* t)
{
    return datetime_helper::add_tenor(d, tenor(t), 1);
}

// Annual targets on the given expiries: caplets and/or swaptions co-terminal at `coterminal`.
inline std::shared_ptr<calibration_ir_targets_configuration const> targets(
    std::vector<char const*> const& expiries, char const* coterminal, std::vector<std::vector<double>> strikes,
    bool caplets, bool coterminals)
{
    // Expiry strings become tenors. The configuration gets a 1Y frequency, no extra tenors, and a
    // last flag always false here. strikes is taken by value and moved in, so the caller's vector
    // is unaffected.
    std::vector<tenor> e;
    for (char const* t : expiries)
        e.emplace_back(t);
    return std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), std::move(e), tenor(coterminal), std::vector<tenor>{}, std::move(strikes), caplets, coterminals,
        false);
}

// One factor: one decay from the valuation date, a volatility row per date.
inline std::shared_ptr<parameter_markovian_hjm> hjm_set(double decay, std::vector<double> const& volatilities,
                                                       std::vector<datetime> const& dates)
{
    // Volatilities become a single-column matrix, one row per date. The 1x1 matrices hold the
    // single decay and a 1.0.
    matrix<double> vols(volatilities.size(), 1);
    for (size_t i = 0; i < volatilities.size(); ++i)
        vols(i, 0) = volatilities[i];
    return std::make_shared<parameter_markovian_hjm>(matrix<double>(1, 1, decay), vols, matrix<double>(1, 1, 1.0),
                                                     std::vector<datetime>{valuation}, dates, act365,
                                                     MEAN_REVERSION_SPEED);
}

inline std::shared_ptr<parameter_cheyette> cheyette_set(std::shared_ptr<parameter_markovian_hjm const> const& hjm,
                                                        std::vector<double> const& skews)
{
    // The skews take the first skews.size() volatility dates, so there must be no more skews than
    // volatility dates; the long-term level is always -5.
    matrix<double> skew(skews.size(), 1);
    for (size_t i = 0; i < skews.size(); ++i)
        skew(i, 0) = skews[i];
    std::vector<datetime> const dates(hjm->volatilities_dates().begin(),
                                      hjm->volatilities_dates().begin() + static_cast<std::ptrdiff_t>(skews.size()));
    return std::make_shared<parameter_cheyette>(hjm, skew, dates, -5.0);
}

// Two-element ranges for volatility, decay and skew, plus an iteration cap and a tolerance; tests
// override single fields and pass the result to settings_of.
struct settings_choice
{
    std::vector<double> volatility = {0.001, 0.05};
    std::vector<double> decay      = {-0.05, 0.3};
    std::vector<double> skew       = {0.01, 1.5};
    int                 max_iterations = 40;
    double              tolerance      = 1e-14;
};

inline std::shared_ptr<calibration_cheyette_settings const> settings_of(settings_choice const& c)
{
    return std::make_shared<calibration_cheyette_settings const>(c.volatility, c.decay, c.skew, MEAN_REVERSION_SPEED,
                                                                 false, c.max_iterations, c.tolerance);
}

inline std::shared_ptr<model_cheyette const> model_of(parameter_cheyette const& p)
{
    // The model's dates are the parameter's volatility dates; the two trailing flags are always
    // true and false here.
    return std::make_shared<model_cheyette const>(p, valuation, p.parameters()->volatilities_dates(), true, false);
}

// Each target's volatilities in a model, one row per target.
inline std::vector<std::vector<double>> model_volatilities(calibration_ir_cheyette const& calibration,
                                                           std::shared_ptr<model_cheyette const> const& model)
{
    // One row per swaption target, filled at the model's variance up to that target's expiry, so
    // each row's length follows that target's strike count.
    std::vector<std::vector<double>> out(calibration.swaptions().size());
    for (size_t i = 0; i < out.size(); ++i)
        calibration.swaptions()[i]->values(out[i], model, model->variance(calibration.swaptions()[i]->expiry()));
    return out;
}

// The model's volatilities at the targets' strikes as a surface keyed by (expiry, end, strike).
inline std::shared_ptr<ir_volatility_surface const> model_surface(calibration_ir_cheyette const& calibration,
                                                                  std::shared_ptr<model_cheyette const> const& model)
{
    // Keys use the raw expiry and end values and the exact strike doubles, so the surface answers
    // only lookups at exactly these points, and at() throws for any other. A target with three
    // strikes adds three keys sharing expiry and end; an equal key from a later target overwrites
    // the earlier value.
    std::map<std::tuple<double, double, double>, double> vols;
    auto const                                           values = model_volatilities(calibration, model);
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto const& s = *calibration.swaptions()[i]->swaptions();
        for (size_t j = 0; j < values[i].size(); ++j)
            vols[{s.swap()->expiry().value(), s.swap()->end().value(), s.strikes()[j]}] = values[i][j];
    }
    return std::make_shared<ir_volatility_function const>(
        valuation, [vols](datetime const& expiry, datetime const& end, double K) {
            return vols.at({expiry.value(), end.value(), K});
        });
}

// The surface ignores expiry and end, so every maturity sees the same smile of_strike(K); the
// function is captured by copy.
inline std::shared_ptr<ir_volatility_surface const> smile(std::function<double(double)> const& of_strike)
{
    return std::make_shared<ir_volatility_function const>(
        valuation, [of_strike](datetime const&, datetime const&, double K) { return of_strike(K); });
}

inline std::vector<double> state_of(aad_state_parameters_manager const& p)
{
    // Sized from the manager's own count, then filled through the raw pointer.
    std::vector<double> s(p.state_parameters_size());
    p.get_state_parameters(s.data());
    return s;
}
}  // namespace cheyette_calibration_test
}  // namespace quvira
