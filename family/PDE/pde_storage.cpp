/*
 * Builds the layers of a PDE solver's values and hands them out: the constructor checks the layer
 * count and the results shape, then makes every layer from that one shape, and layer() guards its
 * index.
 */
#include "PDE/pde_storage.h"

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/pde_storage";
}

pde_storage::pde_storage(size_t layers, size_t number_of_results, std::vector<size_t> const& shape)
    : number_of_results_(number_of_results)
{
    if (layers == 0)
        details::check_fail("pde_storage", kFile, __LINE__, "a storage needs one layer or more");
    // With zero or one result the shape is not checked; with two or more, say 3, the shape must
    // start with 3.
    if (number_of_results >= 2 && (shape.empty() || shape.front() != number_of_results))
        details::check_fail("pde_storage", kFile, __LINE__,
                            make_check_message("the first dimension of the shape must be the number of results ",
                                               number_of_results));
    layers_.reserve(layers);
    for (size_t k = 0; k < layers; ++k)
        layers_.emplace_back(shape);
}

tensor<double>& pde_storage::layer(size_t k)
{
    if (k >= layers_.size())
        details::check_fail("layer", kFile, __LINE__,
                            make_check_message("layer ", k, " past the last of ", layers_.size()));
    return layers_[k];
}
}  // namespace quvira
