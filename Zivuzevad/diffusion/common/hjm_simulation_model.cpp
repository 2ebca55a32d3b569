#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"

#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(parameter_markovian_hjm const& parameter,
                                                                     std::vector<datetime> const&   dates)
{
    // Not warned of the tables' lost digits: its paths keep scaled states there, and nothing else reads the tables.
    return std::shared_ptr<model_markovian_hjm const>(
        new model_markovian_hjm(parameter, dates.front(), dates, false, std::vector<datetime>{}, false));
}
}  // namespace quvira
