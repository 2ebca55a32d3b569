#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/lognormal_diffusion.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx.h"
#include "Zivuzevad/export.h"

namespace quvira
{
// An exchange rate with lognormal dynamics: each step adds the model's volatility-weighted normals and
// convexity correction and the difference of the initial domestic and foreign forward rates. Its view,
// an fx_spot_diffusion on the simulated domestic and foreign curves (views 0 and 1 of the earlier
// diffusions), shows relative spots (1 at the start): exp(state - L_foreign + L_domestic), L being the
// curves' normalised discountings.
class ZIVUZEVAD_EXPORT diffusion_fx_lognormal : public lognormal_diffusion<diffusion_fx>
{
public:
    // Null parameters are refused.
    diffusion_fx_lognormal(std::vector<datetime> const& dates, std::shared_ptr<fx_spot const> const& fx_spot,
                           std::shared_ptr<discount_curve const> const&  domestic_curve,
                           std::shared_ptr<discount_curve const> const&  foreign_curve,
                           std::shared_ptr<parameter_lognormal const> const& parameters);
    ~diffusion_fx_lognormal() override;

    void propagate(matrix<double>& current_states, matrix<double>& previous_states, size_t step,
                   matrix<double> const& normals, change_of_measure const& measure_change) const override;
    std::shared_ptr<market_data const> create_market_data(std::shared_ptr<diffusion const> const& self,
                                                          matrix<double>&&                      current_states,
                                                          matrix<double>&&                      previous_states,
                                                          market_data_list const&               earlier,
                                                          std::shared_ptr<void const> const&    storage) const override;
};
}  // namespace quvira
