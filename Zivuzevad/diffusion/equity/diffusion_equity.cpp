/*
 * Base constructor for simulated equity prices. It stores the initial spot and domestic curve and
 * rejects a null curve at once, so later steps can use domestic_curve_ without a check.
 */
#include "Zivuzevad/diffusion/equity/diffusion_equity.h"

#include "Core/check.h"
#include "Market/discount_curve.h"

namespace quvira
{
diffusion_equity::diffusion_equity(std::vector<datetime> const& dates, double spot,
                                   std::shared_ptr<discount_curve const> const& domestic_curve)
    : diffusion(dates), spot_(spot), domestic_curve_(domestic_curve)
{
    if (!domestic_curve_)
        details::check_fail("diffusion_equity", "Zivuzevad/diffusion/equity/diffusion_equity", 14,
                            "null domestic discount curve");
}

diffusion_equity::~diffusion_equity() = default;
}  // namespace quvira
