#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
class survival_curve;

// A simulated default intensity. Row discounting_index() of a state matrix holds, per path, the
// integrated intensity whose negative exponential is the path's survival probability at the state's date
// (the whole probability for an absolute model, relative to the initial curve for a curve-relative one).
// The view of every credit diffusion is a survival_curve_diffusion.
class ZIVUZEVAD_EXPORT diffusion_credit : public diffusion
{
public:
    ~diffusion_credit() override;

    // Makes a survival_curve_diffusion; `earlier` is not used.
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self,
                                                          matrix<double>&&                      current_states,
                                                          matrix<double>&&                      previous_states,
                                                          market_data_list const&               earlier,
                                                          std::shared_ptr<void const> const&    storage) const override;

    // out[p] = log Q(t, T), the log probability of surviving from t to T on path p given its state at t;
    // zeros, without asking the model or the curve, when t == T. `out` holds one element per path.
    virtual void log_conditional_survival_probability(vector<double>& out, matrix<double> const& states,
                                                      datetime const& t, datetime const& T) const = 0;
    // out[p] = the path's probability of surviving from dates()[0] to t, `states` being the state at t.
    // `out` holds one element per path (the shared size check).
    virtual void survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t) const = 0;

    std::shared_ptr<survival_curve const> const& initial_curve() const { return survival_curve_; }

protected:
    // A null curve is refused.
    diffusion_credit(std::vector<datetime> const& dates, std::shared_ptr<survival_curve const> const& survival_curve);

    std::shared_ptr<survival_curve const> survival_curve_;
};
}  // namespace quvira
