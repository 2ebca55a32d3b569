/*
 * Builds a curve-relative Markovian HJM diffusion. make_hjm_simulation_model creates the model,
 * and curve_relative_diffusion answers every rate query from that model and the initial curve.
 */
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"

#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"

namespace quvira
{
diffusion_ir_markovian_hjm::diffusion_ir_markovian_hjm(std::vector<datetime> const&                          dates,
                                                       std::shared_ptr<discount_curve const> const&          discount_curve,
                                                       std::shared_ptr<parameter_markovian_hjm const> const& parameters)
    : curve_relative_diffusion(dates, discount_curve, parameters, make_hjm_simulation_model)
{
}

diffusion_ir_markovian_hjm::~diffusion_ir_markovian_hjm() = default;
}  // namespace quvira
