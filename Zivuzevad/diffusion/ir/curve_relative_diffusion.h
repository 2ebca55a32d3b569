#pragma once

#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"

namespace quvira
{
// A rate whose model prices relative to the initial curve: log P(t, T) = the model's conditional price
// + the curve's log_df(t, T), discounting(t) = exp(curve log_df(dates[0], t) - discounting row). The
// drift assumes the parameter set's own factor correlation.
template <typename Parameter, typename Model>
class curve_relative_diffusion : public model_diffusion<diffusion_ir, Parameter, Model>
{
    using base = model_diffusion<diffusion_ir, Parameter, Model>;

public:
    void log_df(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const override
    {
        this->relative_log_price(out, states, t, T, curve_log());
    }
    void discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const override
    {
        this->relative_exp(out, states, t, curve_log());
    }
    size_t                discounting_index() const override { return this->model_->discounting_index(); }
    matrix<double> const* factor_correlation() const override { return &this->parameters_->correlation(); }

protected:
    using base::base;

private:
    auto curve_log() const
    {
        return [this](datetime const& a, datetime const& b) { return this->discount_curve_->log_df(a, b); };
    }
};
}  // namespace quvira
