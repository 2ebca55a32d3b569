#pragma once

#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class model_markovian_hjm;
class parameter_markovian_hjm;

// The HJM model of a diffusion: valued on the first date, in simulation mode on all of `dates`, no extra
// dates. It keeps the address of `parameter`. Read by nothing but its paths, it is not warned of the tables' lost
// digits (its states are scaled there) and is built on to speed x time 708, where the decay leaves the normal doubles
// (its covariance slices and state drift are then not finite from about 354).
ZIVUZEVAD_EXPORT std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(
    parameter_markovian_hjm const& parameter, std::vector<datetime> const& dates);
}  // namespace quvira
