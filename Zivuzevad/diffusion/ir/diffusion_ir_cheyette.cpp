/*
 * Builds a curve-relative Cheyette diffusion. Every query comes from curve_relative_diffusion;
 * this file only chooses how the model is made.
 */
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"

namespace quvira
{
namespace
{
std::shared_ptr<model_cheyette const> make_model(parameter_cheyette const&    parameter,
                                                 std::vector<datetime> const& dates)
{
    // dates must be non-empty, because front() on an empty vector is undefined. The model is
    // valued on the first simulation date.
    return std::make_shared<model_cheyette const>(parameter, dates.front(), dates, false, false);
}
}  // namespace

diffusion_ir_cheyette::diffusion_ir_cheyette(std::vector<datetime> const&                     dates,
                                             std::shared_ptr<discount_curve const> const&     discount_curve,
                                             std::shared_ptr<parameter_cheyette const> const& parameters)
    : curve_relative_diffusion(dates, discount_curve, parameters, make_model)
{
}

diffusion_ir_cheyette::~diffusion_ir_cheyette() = default;
}  // namespace quvira
