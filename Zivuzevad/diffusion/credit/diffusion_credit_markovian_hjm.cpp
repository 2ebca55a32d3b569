/*
 * Implements the credit intensity diffusion driven by the Markovian HJM model. The constructor
 * hands make_hjm_simulation_model to model_diffusion, which builds the model from the parameters.
 * Both survival queries go to base helpers (relative_log_price, relative_exp) with a lambda
 * reading the initial survival curve, so the simulated states carry only the departure from that
 * curve. factor_correlation exposes the correlation held in the parameters.
 */
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"

#include "Market/survival_curve.h"
#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
diffusion_credit_markovian_hjm::diffusion_credit_markovian_hjm(
    std::vector<datetime> const& dates, std::shared_ptr<survival_curve const> const& survival_curve,
    std::shared_ptr<parameter_markovian_hjm const> const& parameters)
    : model_diffusion(dates, survival_curve, parameters,
                      make_hjm_simulation_model)
{
}

diffusion_credit_markovian_hjm::~diffusion_credit_markovian_hjm() = default;

void diffusion_credit_markovian_hjm::log_conditional_survival_probability(vector<double>&       out,
                                                                          matrix<double> const& states,
                                                                          datetime const& t, datetime const& T) const
{
    // The lambda is called by the helper for the deterministic curve term; it captures this, so it
    // reads this diffusion's survival_curve_ during the call.
    relative_log_price(out, states, t, T, [this](datetime const& a, datetime const& b) {
        return survival_curve_->log_survival_probability(a, b);
    });
}

void diffusion_credit_markovian_hjm::survival_probability(vector<double>& out, matrix<double> const& states,
                                                          datetime const& t) const
{
    relative_exp(out, states, t, [this](datetime const& a, datetime const& b) {
        return survival_curve_->log_survival_probability(a, b);
    });
}

// Returns the address of the object that correlation() refers to inside the parameters, not a
// copy. It stays valid only while that parameters object lives.
matrix<double> const* diffusion_credit_markovian_hjm::factor_correlation() const
{
    return &parameters_->correlation();
}
}  // namespace quvira
