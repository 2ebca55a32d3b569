/*
 * Lays out a previous-states block and a current-states block for each diffusion in one contiguous
 * vector of doubles, and hands out row-major views into it. layout computes, for each diffusion,
 * where its previous block and its current block start, throwing bad_allocation when a sum
 * overflows. The constructor then allocates the total, left uninitialised. Each accessor checks
 * the diffusion index before use.
 */
#include "Zivuzevad/common/states_variables.h"

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
// The block sizes in doubles, failing (as an allocation would) when they overflow.
std::vector<std::pair<size_t, size_t>> layout(std::vector<size_t> const& sizes, size_t paths, size_t& total)
{
    std::vector<std::pair<size_t, size_t>> offsets;
    offsets.reserve(sizes.size());
    total = 0;
    for (size_t s : sizes)
    {
        size_t const block   = details::checked_product(s, paths);
        size_t const current = total + block;
        // Both additions are checked: current = total + block, and the next total = current +
        // block. Example: sizes {2, 3} with 4 paths give {0, 8} and {16, 28}, for a total of 40.
        if (current < total || current + block < current)
            throw bad_allocation();
        offsets.emplace_back(total, current);
        total = current + block;
    }
    return offsets;
}
}  // namespace

states_variables::states_variables(std::vector<size_t> const& sizes, size_t paths)
    : sizes_(sizes), number_of_paths_(paths), number_of_diffusions_(sizes.size())
{
    size_t total = 0;
    offsets_     = layout(sizes_, paths, total);
    // The storage is left uninitialised; diffusions write their states before anything reads them.
    data_        = vector<double>(total, uninitialized);
}

void states_variables::check_index(size_t i, char const* function) const
{
    if (i >= number_of_diffusions_)
        details::check_fail(function, "Zivuzevad/common/states_variables", 45,
                            make_check_message("diffusion index ", i, " is out of range: the states hold ",
                                               number_of_diffusions_, " diffusions"));
}

matrix<double> states_variables::previous_states(size_t i) const
{
    check_index(i, "previous_states");
    // The view does not own its data, so it is valid only while this object holds data_.
    return matrix<double>(data_.data() + offsets_[i].first, sizes_[i], number_of_paths_);
}

matrix<double> states_variables::current_states(size_t i) const
{
    check_index(i, "current_states");
    return matrix<double>(data_.data() + offsets_[i].second, sizes_[i], number_of_paths_);
}

size_t states_variables::state_size(size_t i) const
{
    check_index(i, "state_size");
    return sizes_[i];
}

std::pair<size_t, size_t> const& states_variables::offsets(size_t i) const
{
    check_index(i, "offsets");
    return offsets_[i];
}
}  // namespace quvira
