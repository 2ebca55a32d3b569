#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Market/discount_curve.h"
#include "Market/ir_volatility_surface.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/calibration/calibration_fit_record.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class calibration_hjm_settings;
class calibration_ir_targets_configuration;
class parameter_markovian_hjm;

// The calibration of the Markovian HJM model to caplets and swaptions. Construction turns a targets
// configuration into the ordered targets (caplets, then co-terminal swaptions, then swaptions on each CMS
// tenor, expiries in the configuration's order) and the date grids of the parameter sets it fits: a
// volatility row per distinct target start, a decay row per distinct start, end and co-terminal date.
class ZIVUZEVAD_EXPORT calibration_ir_hjm
{
public:
    calibration_ir_hjm(datetime const& valuation_date, std::shared_ptr<discount_curve const> const& curve,
                       std::shared_ptr<calibration_ir_targets_configuration const> const& configuration,
                       std::shared_ptr<day_count_convention const> const&                day_count);
    ~calibration_ir_hjm();

    // In target-index order: the order of strikes, volatilities and residuals throughout a fit.
    std::vector<std::shared_ptr<calibration_ir_hjm_swaption const>> const& swaptions() const { return swaptions_; }

    // The normal volatility of the at-the-money call on the 10Y - 2Y CMS spread (3M schedules, unit weights,
    // ACT/365F) starting and paid at `expiry`, from the spread-option pricer; 0.0 when the price falls below
    // the intrinsic value. The model keeps its exact covariance on the spread's dates.
    static double cms_spread_pricing_experimental(datetime const& valuation_date, datetime const& expiry,
                                                  std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                                  std::shared_ptr<discount_curve const> const&          curve,
                                                  bool forward_measure);

    // Fits a parameter set on this calibration's date grids to the surface's volatilities of the targets, at
    // `strikes` (one per target) or, when empty, at each target's swap rate. `correlation` fixes the factor
    // count (and the correlation, unless the settings calibrate it); `initial` gives the starting decays and
    // volatilities, or null: decays at the middle of their bounds, volatility rows at the market's. Starting
    // values are kept strictly inside the bounds. Returns the parameter set at the solver's best point.
    std::shared_ptr<parameter_markovian_hjm const> calibrate(
        std::shared_ptr<ir_volatility_surface const> const& surface, matrix<double> const& correlation,
        std::shared_ptr<calibration_hjm_settings const> const& settings, std::vector<double> const& strikes,
        std::shared_ptr<parameter_markovian_hjm const> const& initial) const;

    // How the last fit that ended went: the solver's status and iterations, and the worst and root-mean-square
    // |market - model| in bp over the fitted targets. A fit whose worst target misses by more than the settings'
    // tolerance (read as a volatility) and 0.1bp also warns through the logger, naming that target. Each
    // calibrate starts by clearing it, so after one that threw it says no fit has run (has_run false).
    calibration_fit_report last_fit() const { return last_fit_.get(); }

private:
    friend struct calibration_ir_hjm_access;

    void check_arguments(matrix<double> const& correlation, std::shared_ptr<calibration_hjm_settings const> const& settings,
                         std::vector<double> const& strikes) const;
    // Market volatilities must be positive and finite: the fit could not reach anything else.
    void        check_market(std::vector<double> const& market) const;
    std::string target_name(size_t i) const;
    std::shared_ptr<parameter_markovian_hjm> initial_parameter(
        std::vector<double> const& volatilities, calibration_hjm_settings const& settings,
        matrix<double> const& correlation, std::shared_ptr<day_count_convention const> const& day_count,
        std::shared_ptr<parameter_markovian_hjm const> const& initial) const;
    // All targets with the settings' flag, else as many as there are unknowns.
    size_t number_of_calibrated_targets(calibration_hjm_settings const& settings, parameter_markovian_hjm const& p) const;
    // The table of market against model volatilities, in blocks of one target per volatility date.
    void log_results(int factors, std::vector<double> const& market, std::vector<double> const& model) const;

    datetime                                                        valuation_date_;
    std::shared_ptr<day_count_convention const>                     day_count_;
    std::vector<std::shared_ptr<calibration_ir_hjm_swaption const>> swaptions_;
    std::vector<datetime>                                           volatilities_dates_;
    std::vector<datetime>                                           decays_dates_;
    calibration_fit_record                                          last_fit_;
};
}  // namespace quvira
