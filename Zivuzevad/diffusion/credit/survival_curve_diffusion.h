#pragma once

#include <memory>

#include "Market/survival_curve.h"
#include "Vectorization/matrix.h"

namespace quvira
{
class diffusion_credit;

// The survival curve a simulation hands out for a credit diffusion: per-path answers come on demand from
// the diffusion's current states as they are at the call. finalize() records the date; the per-path queries
// refuse any other date (and every date before the first finalize). The view keeps
// its diffusion and the state storage alive. Made only by diffusion_credit::create_market_data.
class survival_curve_diffusion : public survival_curve
{
public:
    survival_curve_diffusion(std::shared_ptr<diffusion_credit const> diffusion, matrix<double>&& current_states,
                             matrix<double>&& previous_states, std::shared_ptr<void const> storage);
    ~survival_curve_diffusion() override;

    void finalize(datetime const& date) override;

    void log_survival_probability(vector<double>& out, datetime const& t, datetime const& T) const override;
    void survival_probability(vector<double>& out, datetime const& t) const override;

    // Throw NotImplementedError: a simulated curve has no single number to give.
    double log_survival_probability(datetime const& t, datetime const& T) const override;
    double survival_probability(datetime const& t, datetime const& T) const override;

private:
    std::shared_ptr<diffusion_credit const> diffusion_;
    std::shared_ptr<void const>             storage_;
    matrix<double>                          current_states_;
    matrix<double>                          previous_states_;
    bool                                    finalized_ = false;
};
}  // namespace quvira
