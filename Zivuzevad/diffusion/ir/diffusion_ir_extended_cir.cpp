/*
 * Pairs the extended CIR model with the initial curve. The rate queries add the curve's log
 * discount factor to the model's part, and relative_to_initial_curve stays true, so spot views
 * accept this rate.
 */
#include "Zivuzevad/diffusion/ir/diffusion_ir_extended_cir.h"

#include "Market/discount_curve.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"

namespace quvira
{
diffusion_ir_extended_cir::diffusion_ir_extended_cir(std::vector<datetime> const&                 dates,
                                                     std::shared_ptr<discount_curve const> const& discount_curve,
                                                     std::shared_ptr<parameter_extended_cir const> const& parameters)
    : model_diffusion(dates, discount_curve, parameters,
                      make_model_on_dates<model_extended_cir, parameter_extended_cir>)
{
}

diffusion_ir_extended_cir::~diffusion_ir_extended_cir() = default;

void diffusion_ir_extended_cir::log_df(vector<double>& out, matrix<double> const& states, datetime const& t,
                                       datetime const& T) const
{
    // Example: a model part of -0.001 and a curve log_df(t, T) of -0.020 give log P(t, T) =
    // -0.021.
    relative_log_price(out, states, t, T,
                       [this](datetime const& a, datetime const& b) { return discount_curve_->log_df(a, b); });
}

void diffusion_ir_extended_cir::discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const
{
    // Here the curve supplies log_df(dates[0], t). With -0.05 from the curve and a discounting row
    // of 0.003, the result is exp(-0.053).
    relative_exp(out, states, t,
                 [this](datetime const& a, datetime const& b) { return discount_curve_->log_df(a, b); });
}

size_t diffusion_ir_extended_cir::discounting_index() const
{
    return model_->discounting_index();
}
}  // namespace quvira
