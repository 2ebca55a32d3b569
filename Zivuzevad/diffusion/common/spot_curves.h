#pragma once

#include <cstddef>
#include <memory>

#include "Zivuzevad/diffusion/common/diffusion.h"

namespace quvira
{
class discount_curve;

namespace spot_curves
{
// Entry `index` of the views made before a spot diffusion's, as the simulated curve of its `role`
// ("domestic", "foreign") currency. Fails under `function` when the list is too short, the
// entry is not a discount curve, or it is a simulated curve that is not relative to its initial curve
// (its normalised discounting would count the rates twice in the spots).
std::shared_ptr<discount_curve const> simulated_curve(diffusion::market_data_list const& earlier, size_t index,
                                                      char const* role, char const* function);
}  // namespace spot_curves
}  // namespace quvira
