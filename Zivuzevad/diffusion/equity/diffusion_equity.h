#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
class discount_curve;

// A simulated share price. Its state is one row per path: the log of the price relative to the initial
// spot, under the deterministic rates of the initial domestic curve. The view (an equity spot) takes its
// simulated domestic curve from the first entry of the views made before it, so the domestic rate
// diffusion comes first in a simulation. Concrete classes implement create_market_data with that view.
class ZIVUZEVAD_EXPORT diffusion_equity : public diffusion
{
public:
    ~diffusion_equity() override;

    double                                       spot() const { return spot_; }
    std::shared_ptr<discount_curve const> const& domestic_curve() const { return domestic_curve_; }

protected:
    // A null curve is refused.
    diffusion_equity(std::vector<datetime> const& dates, double spot,
                     std::shared_ptr<discount_curve const> const& domestic_curve);

    double                                spot_;
    std::shared_ptr<discount_curve const> domestic_curve_;
};
}  // namespace quvira
