#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"

#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(parameter_markovian_hjm const& parameter,
                                                                     std::vector<datetime> const&   dates)
{
    // Nothing but its own paths reads it: not warned of the tables' lost digits, whose paths keep scaled states
    // there, and built on where the covariance slices overflow.
    return std::shared_ptr<model_markovian_hjm const>(
        new model_markovian_hjm(parameter, dates.front(), dates, false, std::vector<datetime>{}, false, true));
}
}  // namespace quvira
