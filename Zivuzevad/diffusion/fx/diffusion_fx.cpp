/*
 * Base constructor for simulated exchange rates. It reads the initial rate from an FX spot and
 * rejects null spot or curve inputs.
 */
#include "Zivuzevad/diffusion/fx/diffusion_fx.h"

#include "Core/check.h"
#include "Market/discount_curve.h"
#include "Market/fx_spot.h"

namespace quvira
{
namespace
{
// Runs inside the initialiser list, so a null spot is refused before spot() is called on it. Only
// the number is kept, not the spot object.
double checked_spot(std::shared_ptr<fx_spot const> const& fx_spot)
{
    if (!fx_spot)
        details::check_fail("diffusion_fx", "Zivuzevad/diffusion/fx/diffusion_fx", 14, "null fx spot");
    return fx_spot->spot();
}
}  // namespace

diffusion_fx::diffusion_fx(std::vector<datetime> const& dates, std::shared_ptr<fx_spot const> const& fx_spot,
                           std::shared_ptr<discount_curve const> const& domestic_curve,
                           std::shared_ptr<discount_curve const> const& foreign_curve)
    : diffusion(dates), spot_(checked_spot(fx_spot)), domestic_curve_(domestic_curve), foreign_curve_(foreign_curve)
{
    // If both curves are null, the message names the domestic curve, because the message is chosen
    // by testing domestic_curve_.
    if (!domestic_curve_ || !foreign_curve_)
        details::check_fail("diffusion_fx", "Zivuzevad/diffusion/fx/diffusion_fx", 25,
                            domestic_curve_ ? "null foreign discount curve" : "null domestic discount curve");
}

diffusion_fx::~diffusion_fx() = default;
}  // namespace quvira
