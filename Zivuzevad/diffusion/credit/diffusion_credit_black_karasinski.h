#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class survival_curve;
class model_black_karasinski;
class parameter_black_karasinski;

// A default intensity simulated with the Black-Karasinski model (built on the first date over the
// diffusion's dates). The model prices the whole intensity: the log survival probability is the model's
// conditional price alone and survival(t) = exp(-integrated intensity row); the initial curve is kept but
// not read.
class ZIVUZEVAD_EXPORT diffusion_credit_black_karasinski
    : public model_diffusion<diffusion_credit, parameter_black_karasinski, model_black_karasinski>
{
public:
    diffusion_credit_black_karasinski(std::vector<datetime> const&                             dates,
                                      std::shared_ptr<survival_curve const> const&             survival_curve,
                                      std::shared_ptr<parameter_black_karasinski const> const& parameters);
    ~diffusion_credit_black_karasinski() override;

    void log_conditional_survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t,
                                              datetime const& T) const override;
    void survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
};
}  // namespace quvira
