/*
 * Wires the extended CIR credit diffusion to the shared short-rate machinery and adds the initial
 * survival curve's log probabilities. The model therefore supplies only the part relative to that
 * curve.
 */
#include "Zivuzevad/diffusion/credit/diffusion_credit_extended_cir.h"

#include "Market/survival_curve.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"

namespace quvira
{
diffusion_credit_extended_cir::diffusion_credit_extended_cir(
    std::vector<datetime> const& dates, std::shared_ptr<survival_curve const> const& survival_curve,
    std::shared_ptr<parameter_extended_cir const> const& parameters)
    : model_diffusion(dates, survival_curve, parameters,
                      make_model_on_dates<model_extended_cir, parameter_extended_cir>)
{
}

diffusion_credit_extended_cir::~diffusion_credit_extended_cir() = default;

void diffusion_credit_extended_cir::log_conditional_survival_probability(vector<double>&       out,
                                                                         matrix<double> const& states,
                                                                         datetime const& t, datetime const& T) const
{
    // The lambda reads survival_curve_, which the credit base has refused to leave null. When t ==
    // T the lambda is never called.
    relative_log_price(out, states, t, T,
                       [this](datetime const& a, datetime const& b)
                       { return survival_curve_->log_survival_probability(a, b); });
}

void diffusion_credit_extended_cir::survival_probability(vector<double>& out, matrix<double> const& states,
                                                         datetime const& t) const
{
    // For example, a curve log survival to t of -0.03 and a state of 0.01 give survival =
    // exp(-0.03 - 0.01) ≈ 0.961.
    relative_exp(out, states, t,
                 [this](datetime const& a, datetime const& b)
                 { return survival_curve_->log_survival_probability(a, b); });
}
}  // namespace quvira
