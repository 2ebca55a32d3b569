/*
 * Wires the Black-Karasinski model into the shared model_diffusion machinery. It answers the rate
 * queries with no initial-curve part, since the model's states already carry the whole rate.
 */
#include "Zivuzevad/diffusion/ir/diffusion_ir_black_karasinski.h"

#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

namespace quvira
{
diffusion_ir_black_karasinski::diffusion_ir_black_karasinski(
    std::vector<datetime> const& dates, std::shared_ptr<discount_curve const> const& discount_curve,
    std::shared_ptr<parameter_black_karasinski const> const& parameters)
    : model_diffusion(dates, discount_curve, parameters,
                      make_model_on_dates<model_black_karasinski, parameter_black_karasinski>)
{
}

diffusion_ir_black_karasinski::~diffusion_ir_black_karasinski() = default;

void diffusion_ir_black_karasinski::log_df(vector<double>& out, matrix<double> const& states, datetime const& t,
                                           datetime const& T) const
{
    // no_curve_part adds nothing, so the simulated bond prices do not depend on the initial curve.
    relative_log_price(out, states, t, T, no_curve_part);
}

void diffusion_ir_black_karasinski::discounting(vector<double>& out, matrix<double> const& states,
                                                datetime const& t) const
{
    relative_exp(out, states, t, no_curve_part);
}

size_t diffusion_ir_black_karasinski::discounting_index() const
{
    // The model decides where its discounting row lies, so the row written by the model and the
    // row read through this index are the same.
    return model_->discounting_index();
}
}  // namespace quvira
