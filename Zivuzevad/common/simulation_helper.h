#pragma once

#include <memory>
#include <vector>

#include "Market/any_container.h"
#include "Zivuzevad/common/diffusion_id.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class ZIVUZEVAD_EXPORT simulation_helper
{
public:
    // Every identifier a simulation of `ids` needs: the requested ones and all they reach through their
    // discovery relative to the rate of the pricing measure's numeraire, each identity once, in the
    // order first met (depth first). Without a measure in the container (or without a container) the
    // answer is the measure's identifier alone: that is what the caller must supply first. An entry under
    // the measure identifier that is not a measure, and a null requested identifier, are errors.
    static std::vector<any_id> discovery(std::vector<std::shared_ptr<diffusion_id const>> const& ids,
                                         std::shared_ptr<any_container const> const&             container);
};
}  // namespace quvira
