#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/diffusion/ir/curve_relative_diffusion.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// A rate simulated with the Markovian HJM model (built on the first date, in simulation mode on the
// diffusion's dates), relative to the initial curve.
class ZIVUZEVAD_EXPORT diffusion_ir_markovian_hjm
    : public curve_relative_diffusion<parameter_markovian_hjm, model_markovian_hjm>
{
public:
    diffusion_ir_markovian_hjm(std::vector<datetime> const&                          dates,
                               std::shared_ptr<discount_curve const> const&          discount_curve,
                               std::shared_ptr<parameter_markovian_hjm const> const& parameters);
    ~diffusion_ir_markovian_hjm() override;
};
}  // namespace quvira
