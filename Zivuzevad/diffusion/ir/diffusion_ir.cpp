/*
 * Holds the initial curve shared by every rate diffusion. It builds the per-simulation
 * discount_curve_diffusion view, which forwards its queries back to the concrete model's log_df
 * and discounting.
 */
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"

#include "Core/check.h"
#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/ir/discount_curve_diffusion.h"

namespace quvira
{
diffusion_ir::diffusion_ir(std::vector<datetime> const& dates, std::shared_ptr<discount_curve const> const& discount_curve)
    : diffusion(dates), discount_curve_(discount_curve)
{
    // The curve is refused here, so curve-relative subclasses can read discount_curve_ without a
    // null check of their own.
    if (!discount_curve_)
        details::check_fail("diffusion_ir", "Zivuzevad/diffusion/ir/diffusion_ir", 17, "null initial discount curve");
}

diffusion_ir::~diffusion_ir() = default;

std::shared_ptr<market_data const> diffusion_ir::create_market_data(std::shared_ptr<diffusion const> const& self,
                                                                    matrix<double>&& current_states,
                                                                    matrix<double>&& previous_states,
                                                                    market_data_list const&,
                                                                    std::shared_ptr<void const> const& storage) const
{
    check_self(self);
    // static_pointer_cast does no runtime check, so self must be this rate diffusion. The states
    // and the storage move into the view, which then holds them.
    return std::make_shared<discount_curve_diffusion>(std::static_pointer_cast<diffusion_ir const>(self),
                                                      std::move(current_states), std::move(previous_states), storage);
}

vector<double> diffusion_ir::log_normalized_discounting(matrix<double> const& states) const
{
    return states.row(discounting_index());
}
}  // namespace quvira
