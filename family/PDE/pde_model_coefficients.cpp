#include "PDE/pde_model_coefficients.h"

#include <utility>

namespace quvira
{
pde_model_coefficients::pde_model_coefficients(size_t points)
    : convection_({points}), diffusion_({points}), reaction_({points})
{
}

pde_model_coefficients::pde_model_coefficients(std::vector<size_t> const& dimensions, bool shared)
    : convection_(dimensions), diffusion_(dimensions), reaction_(dimensions), shared_(shared)
{
}

pde_model_coefficients::pde_model_coefficients(tensor<double>&& convection, tensor<double>&& diffusion,
                                               tensor<double>&& reaction)
    : convection_(std::move(convection)), diffusion_(std::move(diffusion)), reaction_(std::move(reaction))
{
}
}  // namespace quvira
