#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class discount_curve;
class model_extended_cir;
class parameter_extended_cir;

// A short rate simulated with the extended CIR model (built on the first date over the diffusion's dates).
// Discounting and conditional bond prices are relative to the initial curve: log P(t, T) = the model's
// conditional price + the curve's log_df(t, T), discounting(t) = exp(curve log_df(dates[0], t) -
// discounting row).
class ZIVUZEVAD_EXPORT diffusion_ir_extended_cir
    : public model_diffusion<diffusion_ir, parameter_extended_cir, model_extended_cir>
{
public:
    diffusion_ir_extended_cir(std::vector<datetime> const&                         dates,
                              std::shared_ptr<discount_curve const> const&         discount_curve,
                              std::shared_ptr<parameter_extended_cir const> const& parameters);
    ~diffusion_ir_extended_cir() override;

    void log_df(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const override;
    void discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
    size_t discounting_index() const override;
};
}  // namespace quvira
