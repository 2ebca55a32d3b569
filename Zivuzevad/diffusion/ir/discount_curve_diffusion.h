#pragma once

#include <memory>

#include "Market/discount_curve.h"
#include "Vectorization/matrix.h"

namespace quvira
{
class diffusion_ir;

// The discount curve a simulation hands out for a rate diffusion: every per-path answer is computed on
// demand from the diffusion's current states as they are at the call, so after each step the same view
// answers for the new date. finalize() records the date; the per-path queries refuse any other date (and
// every date before the first finalize).
// The view keeps its diffusion and the state storage alive. Made only by diffusion_ir::create_market_data.
class discount_curve_diffusion : public discount_curve
{
public:
    discount_curve_diffusion(std::shared_ptr<diffusion_ir const> diffusion, matrix<double>&& current_states,
                             matrix<double>&& previous_states, std::shared_ptr<void const> storage);
    ~discount_curve_diffusion() override;

    void finalize(datetime const& date) override;

    // Throw NotImplementedError: a simulated curve has no single number to give.
    double df(datetime const& t) const override;
    double log_df(datetime const& t, datetime const& T) const override;

    void           log_df(vector<double>& out, datetime const& t, datetime const& T) const override;
    void           discounting(vector<double>& out, datetime const& t) const override;
    vector<double> log_normalized_discounting() const override;

    std::shared_ptr<diffusion_ir const> const& diffusion() const { return diffusion_; }

private:
    std::shared_ptr<diffusion_ir const> diffusion_;
    std::shared_ptr<void const>         storage_;
    matrix<double>                      current_states_;
    matrix<double>                      previous_states_;
    bool                                finalized_ = false;
};
}  // namespace quvira
