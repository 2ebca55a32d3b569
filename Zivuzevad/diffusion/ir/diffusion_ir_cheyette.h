#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/ir/curve_relative_diffusion.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
// A rate simulated with the Cheyette model with skew, relative to the initial curve: the model is valued
// on the first date, with the full state layout over the diffusion's dates and the long-term skew level.
class ZIVUZEVAD_EXPORT diffusion_ir_cheyette
    : public curve_relative_diffusion<parameter_cheyette, model_cheyette>
{
public:
    diffusion_ir_cheyette(std::vector<datetime> const&                     dates,
                          std::shared_ptr<discount_curve const> const&     discount_curve,
                          std::shared_ptr<parameter_cheyette const> const& parameters);
    ~diffusion_ir_cheyette() override;
};
}  // namespace quvira
