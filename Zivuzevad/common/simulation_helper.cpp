/*
 * Collects every diffusion identifier a simulation needs, by a depth-first walk from the requested
 * identifiers; each node's own discovery names what it depends on, given the numeraire rate. The
 * numeraire comes from the measure stored in the container under a measure identifier. Until that
 * entry exists, discovery returns just that identifier, so the caller can supply it and ask again.
 * One shared set both collects the result and stops repeat visits.
 */
#include "Zivuzevad/common/simulation_helper.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/diffusion/ir/id/diffusion_ir_id.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/common/simulation_helper";

void walk(std::shared_ptr<diffusion_id const> const& id, std::shared_ptr<diffusion_id const> const& numeraire,
          std::shared_ptr<any_container const> const& container, diffusion_id::set& found)
{
    // Inserted before its dependencies are asked for, so that cycles end.
    if (!found.insert(id))
        return;
    // A fresh set for each node holds only the direct dependencies, which are then walked one by
    // one.
    diffusion_id::set needed;
    id->discovery(numeraire, container, needed);
    for (auto const& next : needed)
        walk(next, numeraire, container, found);
}

measure const& stored_measure(any_container const& container, any_id const& probe)
{
    // std::get_if returns null when the variant under the key holds another alternative, and that
    // case is reported rather than dereferenced.
    auto const* config = std::get_if<std::shared_ptr<config_data const>>(&container.at(probe));
    if (config == nullptr)
        details::check_fail("discovery", file, __LINE__,
                            "the entry under the measure identifier is not configuration data");
    auto const* m = dynamic_cast<measure const*>(config->get());
    if (m == nullptr)
        details::check_fail("discovery", file, __LINE__, "the entry under the measure identifier is not a measure");
    return *m;
}
}  // namespace

std::vector<any_id> simulation_helper::discovery(std::vector<std::shared_ptr<diffusion_id const>> const& ids,
                                                 std::shared_ptr<any_container const> const&             container)
{
    // A freshly made measure_id serves as the lookup key for the stored measure.
    any_id const probe(std::shared_ptr<config_data_id const>(std::make_shared<measure_id const>()));
    if (!container || !container->contains(probe))
        return {probe};
    // The numeraire is the interest-rate diffusion identifier built from the stored measure's id.
    auto const numeraire = std::make_shared<diffusion_ir_id const>(stored_measure(*container, probe).id());

    diffusion_id::set found;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (!ids[i])
            details::check_fail("discovery", file, __LINE__,
                                make_check_message("requested identifier ", i, " is null"));
        walk(ids[i], numeraire, container, found);
    }
    std::vector<any_id> result;
    result.reserve(found.size());
    // Each collected diffusion identifier is wrapped as a market-data identifier to form an
    // any_id.
    for (auto const& id : found)
        result.emplace_back(std::shared_ptr<market_data_id const>(id));
    return result;
}
}  // namespace quvira
