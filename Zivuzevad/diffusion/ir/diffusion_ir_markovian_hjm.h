#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class discount_curve;
class model_markovian_hjm;
class parameter_markovian_hjm;

// A rate simulated with the Markovian HJM model (built on the first date, in simulation mode on the
// diffusion's dates). Discounting and conditional bond prices are relative to the initial curve:
// log P(t, T) = the model's conditional price + the curve's log_df(t, T), discounting(t) =
// exp(curve log_df(dates[0], t) - discounting row).
class ZIVUZEVAD_EXPORT diffusion_ir_markovian_hjm
    : public model_diffusion<diffusion_ir, parameter_markovian_hjm, model_markovian_hjm>
{
public:
    diffusion_ir_markovian_hjm(std::vector<datetime> const& dates, std::shared_ptr<discount_curve const> const& discount_curve,
                               std::shared_ptr<parameter_markovian_hjm const> const& parameters);
    ~diffusion_ir_markovian_hjm() override;

    void log_df(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const override;
    void discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
    size_t discounting_index() const override;
    matrix<double> const* factor_correlation() const override;
};
}  // namespace quvira
