#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class survival_curve;
class model_markovian_hjm;
class parameter_markovian_hjm;

// A default intensity simulated with the Markovian HJM model (built on the first date, in simulation mode
// on the diffusion's dates). Survival probabilities are relative to the initial curve: log Q(t, T) = the
// model's conditional price + the curve's log_survival_probability(t, T), survival(t) =
// exp(curve log_survival_probability(dates[0], t) - discounting row).
class ZIVUZEVAD_EXPORT diffusion_credit_markovian_hjm
    : public model_diffusion<diffusion_credit, parameter_markovian_hjm, model_markovian_hjm>
{
public:
    diffusion_credit_markovian_hjm(std::vector<datetime> const& dates, std::shared_ptr<survival_curve const> const& survival_curve,
                                   std::shared_ptr<parameter_markovian_hjm const> const& parameters);
    ~diffusion_credit_markovian_hjm() override;

    void log_conditional_survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t,
                                              datetime const& T) const override;
    void survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t) const override;
    matrix<double> const* factor_correlation() const override;
};
}  // namespace quvira
