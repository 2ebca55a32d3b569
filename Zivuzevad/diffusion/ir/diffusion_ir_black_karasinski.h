#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class discount_curve;
class model_black_karasinski;
class parameter_black_karasinski;

// A short rate simulated with the Black-Karasinski model (built on the first date over the diffusion's dates).
// The model prices the whole rate: log_df is the model's conditional price alone and discounting(t) =
// exp(-discounting row); the initial curve is kept but not read.
class ZIVUZEVAD_EXPORT diffusion_ir_black_karasinski
    : public model_diffusion<diffusion_ir, parameter_black_karasinski, model_black_karasinski>
{
public:
    diffusion_ir_black_karasinski(std::vector<datetime> const&                             dates,
                                  std::shared_ptr<discount_curve const> const&             discount_curve,
                                  std::shared_ptr<parameter_black_karasinski const> const& parameters);
    ~diffusion_ir_black_karasinski() override;

    void log_df(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const override;
    void discounting(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
    size_t discounting_index() const override;
    // The discounting row integrates the whole rate: spot views refuse this curve.
    bool relative_to_initial_curve() const override { return false; }
};
}  // namespace quvira
