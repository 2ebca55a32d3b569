#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"

#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
diffusion_ir_markovian_hjm::diffusion_ir_markovian_hjm(std::vector<datetime> const&                          dates,
                                                       std::shared_ptr<discount_curve const> const&          discount_curve,
                                                       std::shared_ptr<parameter_markovian_hjm const> const& parameters)
    : model_diffusion(dates, discount_curve, parameters,
                      make_hjm_simulation_model)
{
}

diffusion_ir_markovian_hjm::~diffusion_ir_markovian_hjm() = default;

void diffusion_ir_markovian_hjm::log_df(vector<double>& out, matrix<double> const& states, datetime const& t,
                                        datetime const& T) const
{
    relative_log_price(out, states, t, T, [this](datetime const& a, datetime const& b) {
        return discount_curve_->log_df(a, b);
    });
}

void diffusion_ir_markovian_hjm::discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const
{
    relative_exp(out, states, t, [this](datetime const& a, datetime const& b) { return discount_curve_->log_df(a, b); });
}

size_t diffusion_ir_markovian_hjm::discounting_index() const
{
    return model_->discounting_index();
}

matrix<double> const* diffusion_ir_markovian_hjm::factor_correlation() const
{
    return &parameters_->correlation();
}
}  // namespace quvira
