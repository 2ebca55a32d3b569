#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/tensor.h"

namespace quvira
{
// The convection, diffusion and reaction coefficients of one space dimension over one time step, one
// value per grid node. The models' hooks fill them in place through a pointer to const (that is how
// they receive them), so the accessors hand out the held tensors for writing from a const object.
//
// For a solver on several axes the set of axis k holds the terms of that axis over the whole grid:
// convection multiplies the first derivative along axis k, diffusion the second, and the solver adds
// the reactions of all axes. The values are integrated over the step (see pde_scheme).
class pde_model_coefficients
{
public:
    pde_model_coefficients() = default;
    // One coefficient per grid point in each tensor, all zero.
    explicit pde_model_coefficients(size_t points);
    // Zero tensors of the given dimensions (the grid's, last axis first). `shared` records that several
    // models write into the set in turn; each overwrites what the last wrote, so they must agree among
    // themselves who writes what.
    pde_model_coefficients(std::vector<size_t> const& dimensions, bool shared);
    // Takes the three tensors over (owning tensors are moved, views stay views).
    pde_model_coefficients(tensor<double>&& convection, tensor<double>&& diffusion, tensor<double>&& reaction);

    tensor<double>& convection() const { return convection_; }
    tensor<double>& diffusion() const { return diffusion_; }
    tensor<double>& reaction() const { return reaction_; }
    bool            shared() const { return shared_; }

private:
    mutable tensor<double> convection_;
    mutable tensor<double> diffusion_;
    mutable tensor<double> reaction_;
    bool                   shared_ = false;
};
}  // namespace quvira
