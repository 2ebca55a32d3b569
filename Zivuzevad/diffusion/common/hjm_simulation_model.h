#pragma once

#include <memory>
#include <vector>

#include "Util/datetime.h"

namespace quvira
{
class model_markovian_hjm;
class parameter_markovian_hjm;

// The HJM model of a diffusion: valued on the first date, in simulation mode on all of `dates`, no extra
// dates. It keeps the address of `parameter`.
std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(parameter_markovian_hjm const& parameter,
                                                                     std::vector<datetime> const&   dates);
}  // namespace quvira
