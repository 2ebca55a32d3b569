#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Vectorization/matrix.h"

namespace quvira
{
class change_of_measure;
class diffusion;

// Warns through the logger for each FX diffusion whose foreign rate (the diffusion whose view is the FX's
// foreign curve, the second of the simulation) is correlated with the FX factors while that rate's change of
// measure shifts none of its factors at any of the `steps` steps: its dynamics then stay under the foreign
// measure, and simulated foreign prices in the numeraire currency are biased.
void warn_missing_quanto_shifts(std::vector<std::shared_ptr<diffusion const>> const&         diffusions,
                                std::vector<std::shared_ptr<change_of_measure const>> const& change_of_measures,
                                matrix<double> const& correlation, std::vector<size_t> const& factor_offsets,
                                size_t steps);
}  // namespace quvira
