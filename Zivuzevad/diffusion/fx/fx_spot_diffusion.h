#pragma once

#include <memory>

#include "Market/discount_curve.h"
#include "Market/fx_spot.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class diffusion_fx;

// The FX spot a simulation hands out: finalize(t) writes each path's rate exp(state - L_f + L_d) into
// the diffusion's previous-states block (L the simulated curves' normalised discountings), where spots()
// shows it. The view keeps its diffusion, its curves and the state storage alive. Made only by the
// lognormal FX diffusion.
class ZIVUZEVAD_EXPORT fx_spot_diffusion : public fx_spot
{
public:
    fx_spot_diffusion(std::shared_ptr<discount_curve const> domestic_curve,
                      std::shared_ptr<discount_curve const> foreign_curve, std::shared_ptr<diffusion_fx const> diffusion,
                      matrix<double>&& current_states, matrix<double>&& previous_states,
                      std::shared_ptr<void const> storage);
    ~fx_spot_diffusion() override;

    void finalize(datetime const& date) override;

    // A non-owning view of the rates of the last finalize.
    vector<double> spots() const override;
    // out[p] = spot_p P_f,p(t, T) / P_d,p(t, T) on the simulated curves; out holds one element per path.
    void forward(vector<double>& out, datetime const& t, datetime const& T) const override;

    // Throws NotImplementedError; hides fx_spot::spot(), the rate the object was made with.
    double spot() const;

private:
    std::shared_ptr<discount_curve const> domestic_curve_;
    std::shared_ptr<discount_curve const> foreign_curve_;
    std::shared_ptr<diffusion_fx const>   diffusion_;
    std::shared_ptr<void const>           storage_;
    matrix<double>                        current_states_;
    matrix<double>                        previous_states_;
    bool                                  finalized_ = false;
};
}  // namespace quvira
