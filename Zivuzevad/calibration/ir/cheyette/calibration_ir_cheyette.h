#pragma once

#include <memory>
#include <vector>

#include "Market/discount_curve.h"
#include "Market/ir_volatility_surface.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/calibration_fit_record.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class calibration_cheyette_settings;
class calibration_ir_targets_configuration;
class parameter_cheyette;
class parameter_markovian_hjm;

// The calibration of a one-factor Cheyette model to swaption smiles. Construction turns a targets configuration
// into the ordered targets: a one-period swaption per expiry (caplets), then the co-terminal swaptions that expire
// before the co-terminal date, each taking the next strike list of the configuration. CMS targets are not built.
class ZIVUZEVAD_EXPORT calibration_ir_cheyette
{
public:
    calibration_ir_cheyette(datetime const& valuation_date, std::shared_ptr<discount_curve const> const& curve,
                            std::shared_ptr<calibration_ir_targets_configuration const> const& configuration,
                            std::shared_ptr<day_count_convention const> const&                day_convention);
    ~calibration_ir_cheyette();

    std::vector<std::shared_ptr<calibration_ir_cheyette_swaption const>> const& swaptions() const { return swaptions_; }

    // Fits every decay and volatility of `parameters` and one skew per target quoted at two or more distinct
    // volatilities (on the first volatility dates, in target order, long-term skew level -5) to the surface's
    // volatilities at the targets' strikes, with residuals 1e4 w (market - model): w is 0 for a strike whose
    // market volatility repeats the previous strike's. Every target expiry must be a volatility date. Starting
    // values are kept strictly inside the bounds; the skews start from each target's smile slope. Returns a new
    // set at the solver's best point; its parameters() hold the fitted decays and volatilities, while the
    // caller's `parameters` are left as they were.
    std::shared_ptr<parameter_cheyette const> calibrate(
        std::shared_ptr<ir_volatility_surface const> const&         surface,
        std::shared_ptr<calibration_cheyette_settings const> const& settings,
        std::shared_ptr<parameter_markovian_hjm const> const&       parameters) const;

    // The same fit; when it succeeds the caller's set then takes the fitted decays and volatilities. A fit that
    // throws leaves it as it was.
    std::shared_ptr<parameter_cheyette const> calibrate(
        std::shared_ptr<ir_volatility_surface const> const&         surface,
        std::shared_ptr<calibration_cheyette_settings const> const& settings,
        std::shared_ptr<parameter_markovian_hjm> const&             parameters) const;

    // How the last fit that ended went, over the strikes it weighs: the solver's status and iterations, and the
    // worst and root-mean-square |market - model| in bp. A fit whose worst strike misses by more than the
    // settings' tolerance (read as a volatility) and 0.1bp also warns through the logger, naming that strike.
    calibration_fit_report last_fit() const { return last_fit_.get(); }

private:
    friend struct calibration_ir_cheyette_access;

    // x = 10 atanh of each value scaled to (-1, 1) within its bounds: decays, volatilities (row by row), then the
    // skews. x must hold exactly that many entries (else "out of range!").
    static void map_to_R(vector<double>& x, parameter_cheyette const& parameter, std::vector<double> const& decay_bounds,
                         std::vector<double> const& volatility_bounds, std::vector<double> const& skew_bounds);
    // The inverse, written through the set's state parameters (its own HJM set and skews).
    static void map_from_R(vector<double> const& x, parameter_cheyette& parameter,
                           std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                           std::vector<double> const& skew_bounds);

    datetime                                                             valuation_date_;
    std::shared_ptr<day_count_convention const>                          day_convention_;
    std::vector<std::shared_ptr<calibration_ir_cheyette_swaption const>> swaptions_;
    calibration_fit_record                                               last_fit_;
};
}  // namespace quvira
