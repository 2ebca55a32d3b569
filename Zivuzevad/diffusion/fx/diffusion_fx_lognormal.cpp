/*
 * Lognormal exchange-rate diffusion. Each step applies the shared lognormal move, then adds the
 * deterministic rate-differential drift from the initial curves. create_market_data moves the
 * state blocks into an fx_spot_diffusion. That view is bound to the simulated domestic and foreign
 * curves, taken from slots 0 and 1 of the earlier views, so the two rate diffusions must precede
 * this one in that order.
 */
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"

#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/common/spot_curves.h"
#include "Zivuzevad/diffusion/fx/fx_spot_diffusion.h"

namespace quvira
{
diffusion_fx_lognormal::diffusion_fx_lognormal(std::vector<datetime> const& dates,
                                               std::shared_ptr<fx_spot const> const&             fx_spot,
                                               std::shared_ptr<discount_curve const> const&      domestic_curve,
                                               std::shared_ptr<discount_curve const> const&      foreign_curve,
                                               std::shared_ptr<parameter_lognormal const> const& parameters)
    : lognormal_diffusion(parameters, dates, fx_spot, domestic_curve, foreign_curve)
{
}

diffusion_fx_lognormal::~diffusion_fx_lognormal() = default;

void diffusion_fx_lognormal::propagate(matrix<double>& current_states, matrix<double>&, size_t step,
                                       matrix<double> const& normals, change_of_measure const& measure_change) const
{
    model_step(current_states, step, normals, measure_change);
    // Both log discount factors cover the same step [dates_[step - 1], dates_[step]]. step must be
    // at least 1.
    double const foreign = foreign_curve_->log_df(dates_[step - 1], dates_[step]);
    // Adds log_df_foreign - log_df_domestic. For example, a domestic log_df of -0.02 and a foreign
    // one of -0.01 give +0.01 on every path, so the rate drifts up when domestic rates are higher.
    current_states.row(0) += foreign - domestic_curve_->log_df(dates_[step - 1], dates_[step]);
}

std::shared_ptr<market_data const> diffusion_fx_lognormal::create_market_data(
    std::shared_ptr<diffusion const> const& self, matrix<double>&& current_states, matrix<double>&& previous_states,
    market_data_list const& earlier, std::shared_ptr<void const> const& storage) const
{
    check_self(self);
    // The slot order is fixed: the domestic rate view at 0 and the foreign one at 1. Swapping them
    // would bind the curves the wrong way round.
    auto domestic = spot_curves::simulated_curve(earlier, 0, "domestic", "create_market_data");
    auto foreign  = spot_curves::simulated_curve(earlier, 1, "foreign", "create_market_data");
    // self is cast down without a runtime check once check_self has run. The view shares storage
    // and takes both state blocks by move.
    return std::make_shared<fx_spot_diffusion>(std::move(domestic), std::move(foreign),
                                               std::static_pointer_cast<diffusion_fx const>(self),
                                               std::move(current_states), std::move(previous_states), storage);
}

}  // namespace quvira
