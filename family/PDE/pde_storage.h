#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/tensor.h"

namespace quvira
{
// The values a PDE solver steps: `layers` zero tensors of one shape. Layer 0 is the result the scheme
// advances; further layers are room the caller keeps beside it (for example the values of the step
// before). With two results or more the shape's first dimension is the results axis.
class pde_storage
{
public:
    // layers >= 1; number_of_results >= 2 needs a shape whose first dimension is that number.
    pde_storage(size_t layers, size_t number_of_results, std::vector<size_t> const& shape);

    tensor<double>&       result() { return layers_.front(); }
    tensor<double> const& result() const { return layers_.front(); }
    // Layer k; an index past the last fails.
    tensor<double>& layer(size_t k);
    size_t          layers() const { return layers_.size(); }
    size_t          number_of_results() const { return number_of_results_; }

private:
    std::vector<tensor<double>> layers_;
    size_t                      number_of_results_;
};
}  // namespace quvira
