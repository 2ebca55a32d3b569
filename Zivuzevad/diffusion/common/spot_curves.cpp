/*
 * Finds the simulated discount curve that an equity or FX spot view reads for one currency, among
 * the views built before it. Entries that cannot serve that role are refused.
 */
#include "Zivuzevad/diffusion/common/spot_curves.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Market/discount_curve.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"
#include "Zivuzevad/diffusion/ir/discount_curve_diffusion.h"

namespace quvira::spot_curves
{
std::shared_ptr<discount_curve const> simulated_curve(diffusion::market_data_list const& earlier, size_t index,
                                                      char const* role, char const* function)
{
    char const* file = "Zivuzevad/diffusion/common/spot_curves";
    // The index must point inside `earlier`. For example, index 2 with two views made fails, and
    // the message names both numbers.
    if (earlier.size() <= index)
        details::check_fail(function, file, __LINE__,
                            make_check_message("the ", role, " curve is view ", index, " of the diffusions before, but ",
                                               earlier.size(), " views were made"));
    auto curve = diffusion::diffusion_discount_curve(earlier[index]);
    if (!curve)
        details::check_fail(function, file, __LINE__,
                            make_check_message("view ", index, " (the ", role, " curve) is not a discount curve"));
    // Only a discount_curve_diffusion carries a diffusion to ask. A discount curve of any other
    // kind passes here unchecked.
    auto const* simulated = dynamic_cast<discount_curve_diffusion const*>(curve.get());
    // The null test comes first, so the diffusion is asked only of a curve that really is
    // simulated.
    if (simulated != nullptr && !simulated->diffusion()->relative_to_initial_curve())
        details::check_fail(function, file, __LINE__,
                            make_check_message("view ", index, " (the ", role,
                                               " curve) is not relative to its initial curve: its rates would be "
                                               "counted twice in the spots"));
    return curve;
}
}  // namespace quvira::spot_curves
