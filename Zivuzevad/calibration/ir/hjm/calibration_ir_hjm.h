#pragma once

#include <memory>
#include <vector>

#include "Market/discount_curve.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/export.h"

namespace quvira
{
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

private:
    friend struct calibration_ir_hjm_access;

    datetime                                                        valuation_date_;
    std::shared_ptr<day_count_convention const>                     day_count_;
    std::vector<std::shared_ptr<calibration_ir_hjm_swaption const>> swaptions_;
    std::vector<datetime>                                           volatilities_dates_;
    std::vector<datetime>                                           decays_dates_;
};
}  // namespace quvira
