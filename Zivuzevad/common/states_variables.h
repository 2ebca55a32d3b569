#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
// The simulated states of all diffusions and paths of one simulation, in one 64-byte aligned block of
// 2·P·(s_0 + ... + s_{n-1}) doubles, left uninitialised. Diffusion by diffusion, its previous-states block
// (s_i rows x P paths, row-major) comes right before its current-states block of the same shape:
// offsets(i) = {start of previous, start of current}, in doubles from data().
//
// The state accessors return non-owning views, valid while this object lives; hold the object through
// a shared_ptr to keep views usable (the market-data views of a simulation do).
class ZIVUZEVAD_EXPORT states_variables
{
public:
    states_variables(std::vector<size_t> const& sizes, size_t paths);

    // Index i must name a diffusion (checked).
    matrix<double> previous_states(size_t i) const;
    matrix<double> current_states(size_t i) const;
    size_t         state_size(size_t i) const;

    size_t                               number_of_paths() const { return number_of_paths_; }
    size_t                               number_of_diffusions() const { return number_of_diffusions_; }
    std::pair<size_t, size_t> const&     offsets(size_t i) const;
    vector<double> const&                data() const { return data_; }

private:
    void check_index(size_t i, char const* function) const;

    vector<double>                         data_;
    std::vector<size_t>                    sizes_;
    size_t                                 number_of_paths_;
    size_t                                 number_of_diffusions_;
    std::vector<std::pair<size_t, size_t>> offsets_;
};
}  // namespace quvira
