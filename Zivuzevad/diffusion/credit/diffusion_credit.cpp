/*
 * Base of the simulated default intensities. It checks the initial survival curve on construction
 * and hands each simulation a survival_curve_diffusion view over the moved-in state matrices.
 */
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"

#include "Core/check.h"
#include "Market/survival_curve.h"
#include "Zivuzevad/diffusion/credit/survival_curve_diffusion.h"

namespace quvira
{
diffusion_credit::diffusion_credit(std::vector<datetime> const&                 dates,
                                   std::shared_ptr<survival_curve const> const& survival_curve)
    : diffusion(dates), survival_curve_(survival_curve)
{
    // A null initial curve fails here, so derived diffusions can read survival_curve_ without
    // testing it again.
    if (!survival_curve_)
        details::check_fail("diffusion_credit", "Zivuzevad/diffusion/credit/diffusion_credit", 18,
                            "null initial survival curve");
}

diffusion_credit::~diffusion_credit() = default;

std::shared_ptr<market_data const> diffusion_credit::create_market_data(std::shared_ptr<diffusion const> const& self,
                                                                        matrix<double>&& current_states,
                                                                        matrix<double>&& previous_states,
                                                                        market_data_list const&,
                                                                        std::shared_ptr<void const> const& storage) const
{
    // check_self runs first because the static_pointer_cast below is only sound once `self` is
    // known to hold this diffusion_credit.
    check_self(self);
    return std::make_shared<survival_curve_diffusion>(std::static_pointer_cast<diffusion_credit const>(self),
                                                      std::move(current_states), std::move(previous_states), storage);
}
}  // namespace quvira
