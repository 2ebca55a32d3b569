#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
class discount_curve;
class fx_spot;

// A simulated exchange rate (domestic per foreign). Its state is one row per path: the log of the rate
// relative to the initial one, under the deterministic rates of the initial curves. The view (an FX spot)
// takes its simulated domestic and foreign curves from the first and second entries of the views made
// before it, so both rate diffusions come first in a simulation. Concrete classes implement
// create_market_data with that view.
class ZIVUZEVAD_EXPORT diffusion_fx : public diffusion
{
public:
    ~diffusion_fx() override;

    double                                       spot() const { return spot_; }
    std::shared_ptr<discount_curve const> const& domestic_curve() const { return domestic_curve_; }
    std::shared_ptr<discount_curve const> const& foreign_curve() const { return foreign_curve_; }

protected:
    // Reads the initial rate from `fx_spot` (not kept). A null spot or curve is refused.
    diffusion_fx(std::vector<datetime> const& dates, std::shared_ptr<fx_spot const> const& fx_spot,
                 std::shared_ptr<discount_curve const> const& domestic_curve,
                 std::shared_ptr<discount_curve const> const& foreign_curve);

    double                                spot_;
    std::shared_ptr<discount_curve const> domestic_curve_;
    std::shared_ptr<discount_curve const> foreign_curve_;
};
}  // namespace quvira
