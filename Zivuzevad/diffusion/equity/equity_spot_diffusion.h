#pragma once

#include <memory>

#include "Market/discount_curve.h"
#include "Market/equity_spot.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class diffusion_equity;

// The equity spot a simulation hands out: finalize(t) writes each path's spot exp(state + L) into the
// diffusion's previous-states block (L the simulated domestic curve's normalised discounting), where
// spots() shows it; every view of that block sees the same numbers. The view keeps its diffusion, its
// curve and the state storage alive. Made only by the lognormal equity diffusion; exported so that the
// non-virtual spot() can be reached.
class ZIVUZEVAD_EXPORT equity_spot_diffusion : public equity_spot
{
public:
    equity_spot_diffusion(std::shared_ptr<discount_curve const> domestic_curve,
                          std::shared_ptr<diffusion_equity const> diffusion, matrix<double>&& current_states,
                          matrix<double>&& previous_states, std::shared_ptr<void const> storage);
    ~equity_spot_diffusion() override;

    void finalize(datetime const& date) override;

    // A non-owning view of the spots of the last finalize (none before it: refused).
    vector<double> spots() const override;
    // out[p] = spot_p / P_p(t, T), the path's simulated domestic bond; out holds one element per path.
    void forward(vector<double>& out, datetime const& t, datetime const& T) const override;

    // Throws NotImplementedError: a simulated spot has no single number to give.
    double spot() const;

private:
    std::shared_ptr<discount_curve const>   domestic_curve_;
    std::shared_ptr<diffusion_equity const> diffusion_;
    std::shared_ptr<void const>             storage_;
    matrix<double>                          current_states_;
    matrix<double>                          previous_states_;
    bool                                    finalized_ = false;
};
}  // namespace quvira
