/*
 * Wires the Black-Karasinski credit diffusion to the shared short-rate machinery. Both queries
 * pass a curve part of zero, so the model's own numbers are the whole answer.
 */
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"

#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

namespace quvira
{
diffusion_credit_black_karasinski::diffusion_credit_black_karasinski(
    std::vector<datetime> const& dates, std::shared_ptr<survival_curve const> const& survival_curve,
    std::shared_ptr<parameter_black_karasinski const> const& parameters)
    : model_diffusion(dates, survival_curve, parameters,
                      make_model_on_dates<model_black_karasinski, parameter_black_karasinski>)
{
}

diffusion_credit_black_karasinski::~diffusion_credit_black_karasinski() = default;

void diffusion_credit_black_karasinski::log_conditional_survival_probability(vector<double>&       out,
                                                                             matrix<double> const& states,
                                                                             datetime const& t, datetime const& T) const
{
    relative_log_price(out, states, t, T, no_curve_part);
}

void diffusion_credit_black_karasinski::survival_probability(vector<double>& out, matrix<double> const& states,
                                                             datetime const& t) const
{
    // For example, a path whose discounting-row state is 0.05 gives survival = exp(0 - 0.05) ≈
    // 0.951.
    relative_exp(out, states, t, no_curve_part);
}
}  // namespace quvira
