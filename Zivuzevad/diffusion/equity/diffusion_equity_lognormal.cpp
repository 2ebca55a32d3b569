/*
 * Lognormal equity diffusion. At each step, the shared lognormal step moves the log-price state.
 * The initial domestic curve's deterministic drift over that step is then added.
 * create_market_data moves the state blocks into an equity_spot_diffusion. That view is tied to
 * the simulated domestic curve taken from the first earlier view.
 */
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"

#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/common/spot_curves.h"
#include "Zivuzevad/diffusion/equity/equity_spot_diffusion.h"

namespace quvira
{
diffusion_equity_lognormal::diffusion_equity_lognormal(std::vector<datetime> const& dates, double spot,
                                                       std::shared_ptr<discount_curve const> const&  domestic_curve,
                                                       std::shared_ptr<parameter_lognormal const> const& parameters)
    : lognormal_diffusion(parameters, dates, spot, domestic_curve)
{
}

diffusion_equity_lognormal::~diffusion_equity_lognormal() = default;

void diffusion_equity_lognormal::propagate(matrix<double>& current_states, matrix<double>&, size_t step,
                                           matrix<double> const& normals, change_of_measure const& measure_change) const
{
    // The model step runs first, so the drift below is added on top of the stochastic move.
    model_step(current_states, step, normals, measure_change);
    // Subtracting the step's log discount factor adds the domestic rate times the period. For
    // example, log_df = -0.01 raises every path's state by 0.01. step must be at least 1, because
    // dates_[step - 1] is read.
    current_states.row(0) -= domestic_curve_->log_df(dates_[step - 1], dates_[step]);
}

std::shared_ptr<market_data const> diffusion_equity_lognormal::create_market_data(
    std::shared_ptr<diffusion const> const& self, matrix<double>&& current_states, matrix<double>&& previous_states,
    market_data_list const& earlier, std::shared_ptr<void const> const& storage) const
{
    check_self(self);
    // Slot 0 of earlier must hold the simulated domestic curve. The slot label and method name are
    // passed along to simulated_curve.
    auto domestic = spot_curves::simulated_curve(earlier, 0, "domestic", "create_market_data");
    // self is cast down without a runtime type check once check_self has run. The view keeps it as
    // its diffusion and shares storage.
    return std::make_shared<equity_spot_diffusion>(std::move(domestic),
                                                   std::static_pointer_cast<diffusion_equity const>(self),
                                                   std::move(current_states), std::move(previous_states), storage);
}

}  // namespace quvira
