#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class survival_curve;
class model_extended_cir;
class parameter_extended_cir;

// A default intensity simulated with the extended CIR model (built on the first date over the diffusion's
// dates). Survival probabilities are relative to the initial curve: log Q(t, T) = the model's conditional
// price + the curve's log_survival_probability(t, T), survival(t) = exp(curve
// log_survival_probability(dates[0], t) - discounting row).
class ZIVUZEVAD_EXPORT diffusion_credit_extended_cir
    : public model_diffusion<diffusion_credit, parameter_extended_cir, model_extended_cir>
{
public:
    diffusion_credit_extended_cir(std::vector<datetime> const&                         dates,
                                  std::shared_ptr<survival_curve const> const&         survival_curve,
                                  std::shared_ptr<parameter_extended_cir const> const& parameters);
    ~diffusion_credit_extended_cir() override;

    void log_conditional_survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t,
                                              datetime const& T) const override;
    void survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
};
}  // namespace quvira
