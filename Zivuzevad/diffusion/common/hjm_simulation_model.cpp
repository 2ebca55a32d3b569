#include "Zivuzevad/diffusion/common/hjm_simulation_model.h"

#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(parameter_markovian_hjm const& parameter,
                                                                     std::vector<datetime> const&   dates)
{
    return std::make_shared<model_markovian_hjm const>(parameter, dates.front(), dates, false, std::vector<datetime>{});
}
}  // namespace quvira
