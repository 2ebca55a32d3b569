#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/lognormal_diffusion.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity.h"
#include "Zivuzevad/export.h"

namespace quvira
{
// A share price with lognormal dynamics: each step adds the model's volatility-weighted normals and
// convexity correction and the initial domestic curve's forward rate. Its view, an equity_spot_diffusion
// on the simulated domestic curve (view 0 of the earlier diffusions), shows relative spots (1 at the
// start): spot(t) = exp(state + the curve's normalised discounting).
class ZIVUZEVAD_EXPORT diffusion_equity_lognormal : public lognormal_diffusion<diffusion_equity>
{
public:
    // Null parameters are refused.
    diffusion_equity_lognormal(std::vector<datetime> const& dates, double spot,
                               std::shared_ptr<discount_curve const> const&  domestic_curve,
                               std::shared_ptr<parameter_lognormal const> const& parameters);
    ~diffusion_equity_lognormal() override;

    void propagate(matrix<double>& current_states, matrix<double>& previous_states, size_t step,
                   matrix<double> const& normals, change_of_measure const& measure_change) const override;
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self,
                                                          matrix<double>&&                      current_states,
                                                          matrix<double>&&                      previous_states,
                                                          market_data_list const&               earlier,
                                                          std::shared_ptr<void const> const&    storage) const override;
};
}  // namespace quvira
