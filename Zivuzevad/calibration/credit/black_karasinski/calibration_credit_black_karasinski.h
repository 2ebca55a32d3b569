#pragma once

#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/calibration_fit_record.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class calibration_black_karasinski_settings;
class model_markovian_hjm;
class parameter_black_karasinski;
class parameter_markovian_hjm;
class survival_curve;

// Bootstraps the levels of a one-factor Black-Karasinski intensity to a survival curve: for each level date after the
// valuation date, in order, the level of the interval ending there is searched (Brent, on the PDE solver's price) so
// that the model's survival probability to that date matches the curve's. With rate parameters and
// `use_adjustement`, the intensity state is shifted by the drift its correlation with the HJM rate factors implies
// (one correlation per rate factor). Writes the caller's parameter in place; of its own state it keeps only the last
// fit's report, under a lock: several bootstraps (of different parameter sets) may run on one object at once.
class ZIVUZEVAD_EXPORT calibration_credit_black_karasinski
{
public:
    calibration_credit_black_karasinski(datetime const&                                              valuation_date,
                                        std::shared_ptr<survival_curve const> const&                 survival_curve,
                                        std::shared_ptr<calibration_black_karasinski_settings const> const& settings,
                                        std::shared_ptr<parameter_markovian_hjm const> const&        ir_parameters,
                                        matrix<double> const&                                        correlation);

    // The levels of `parameter` from the first level date after the valuation date on: each one the root found (a
    // level that already fits within the tolerance stays), the last one equal to the one before. The first level
    // date must not be after the valuation date and there must be two at least. A failed search ends with
    // " black karasinski model not calibrated." and keeps the levels calibrated before it. With adjustments, the
    // correlations (one row or one column) with the rate model's own must form a correlation. A level date whose
    // misfit exceeds the settings' tolerance is warned of, naming the date and the misfit.
    void calibrate_level(parameter_black_karasinski& parameter) const;

    // How the last calibrate_level to end went (also one that failed): objective evaluations, and the misfits |curve
    // - solver| in bp of survival probability at the level dates, the worst one's date. Emptied when one starts.
    calibration_fit_report last_fit() const { return last_fit_.get(); }

private:
    datetime                                                     valuation_date_;
    std::shared_ptr<survival_curve const>                        survival_curve_;
    std::shared_ptr<calibration_black_karasinski_settings const> settings_;
    std::shared_ptr<parameter_markovian_hjm const>               ir_parameters_;
    matrix<double>                                               correlation_credit_ir_;
    // Kept by calibrate_level, which stays const as callers know it: a record of the call, never read back.
    calibration_fit_record last_fit_;
};

// The credit state's shift per grid date at `date`: the running sum over grid intervals r of
// C_r (sum_k rho_k P_k S(r, k) - sum_k rho_k M(r, k)), C the credit volatilities per grid date, P the rate model's
// integral decay at `date`, S and M its incremental volatility tables. On the steps up to `date` where the rate model
// says P S - M cancels (fast mean reversion) the row reads its incremental_volatility_gap instead, the same sum kept
// to full precision. Zeros without a rate model or adjustments.
ZIVUZEVAD_EXPORT std::vector<double> credit_ir_adjustments(datetime const& date, bool use_adjustement,
                                          std::vector<datetime> const&                grid_dates,
                                          std::unique_ptr<model_markovian_hjm> const& ir_model,
                                          matrix<double> const& credit_volatilities, vector<double> const& correlations,
                                          vector<double>& work);
}  // namespace quvira
