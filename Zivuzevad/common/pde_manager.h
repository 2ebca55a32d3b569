#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "PDE/pde_scheme.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/tensor.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class diffusion;
class instrument;
class life_cycle_data;
class market_data;
class pde_model_coefficients;
class pde_storage;
class space_grid;
class time_grid;

// Values instruments on a PDE grid: one space grid per axis, a time grid walked between its event dates,
// the diffusions filling the coefficients of every interval and the PDE library's scheme moving the values.
//
// The caller keeps the diffusions vector, the node-index vector and the correlation matrix alive and
// unchanged for the manager's life (they are kept by reference or viewed). dimensions() are the space
// grids' sizes in reverse order (the last grid first); the values of one result are a row-major tensor
// of those dimensions. With two results or more a leading results axis comes first; with one (however
// many grids) the whole result tensor is that result.
//
// One manager serves one thread.
class ZIVUZEVAD_EXPORT pde_manager
{
public:
    // `sizes`, `flags`, `type`, `flag` and `correlation` go to pde_scheme::create_scheme unchanged.
    pde_manager(std::vector<std::shared_ptr<diffusion const>> const& diffusions,
                std::shared_ptr<time_grid const> const& grid, std::vector<size_t> const& node_indices,
                std::vector<std::shared_ptr<space_grid const>> const& space_grids, std::vector<size_t> const& sizes,
                std::vector<bool> const& flags, pde_scheme_type type, bool flag, matrix<double> const& correlation);
    // The diffusions and the node indices are held by reference: temporaries would dangle, so they do not compile.
    // The caller keeps them alive (a reference into an object that dies with the statement compiles and dangles).
    pde_manager(std::vector<std::shared_ptr<diffusion const>>&&, std::shared_ptr<time_grid const> const&,
                std::vector<size_t> const&, std::vector<std::shared_ptr<space_grid const>> const&,
                std::vector<size_t> const&, std::vector<bool> const&, pde_scheme_type, bool,
                matrix<double> const&) = delete;
    pde_manager(std::vector<std::shared_ptr<diffusion const>> const&, std::shared_ptr<time_grid const> const&,
                std::vector<size_t>&&, std::vector<std::shared_ptr<space_grid const>> const&,
                std::vector<size_t> const&, std::vector<bool> const&, pde_scheme_type, bool,
                matrix<double> const&) = delete;
    ~pde_manager();
    pde_manager(pde_manager const&)            = delete;
    pde_manager& operator=(pde_manager const&) = delete;

    // Values the instruments over the whole grid. `values` holds one entry per grid date, handed to the
    // scheme per interval (the entry of the interval's later date); `life_cycle` is empty or holds one
    // entry per instrument (null entries allowed). Every instrument reports one result or more. The
    // results replace those of the last run only when the run completes: an exception (a diffusion
    // without coefficients throws NotImplementedError in the first interval) leaves the last results.
    void run(std::vector<std::shared_ptr<instrument const>> const& instruments, std::vector<double> const& values,
             std::vector<std::shared_ptr<life_cycle_data>> const& life_cycle);

    // One value per result into out[0 .. size()): forward grids sum each result over the grid, backward
    // grids read it at the node of the node indices (row-major over dimensions(); missing trailing
    // indices count 0). Needs a completed run and room for size() values.
    void pv(std::vector<double>& out) const;

    std::vector<size_t> const&   dimensions() const { return dimensions_; }
    std::vector<datetime> const& dates() const;
    // Results of the last completed run (0 before).
    size_t size() const { return number_of_results_; }

private:
    using market_list = std::vector<std::shared_ptr<market_data const>>;

    void step(datetime const& earlier, datetime const& later, size_t index,
              std::vector<std::shared_ptr<instrument const>> const& instruments, std::vector<double> const& values,
              std::vector<std::shared_ptr<life_cycle_data>> const& life_cycle, market_list const& market,
              std::vector<tensor<double>>& views, pde_storage& storage);

    std::vector<std::shared_ptr<diffusion const>> const&       diffusions_;
    std::shared_ptr<time_grid const>                           time_grid_;
    std::vector<size_t> const&                                 node_indices_;
    std::vector<std::shared_ptr<space_grid const>>             space_grids_;
    matrix<double>                                             correlation_;
    std::vector<std::shared_ptr<pde_model_coefficients const>> coefficients_;
    // coefficients_ and a null entry after them, handed to the diffusions: a hook that takes more sets
    // than there are axes (one per state dimension) meets the null and fails, instead of reading past.
    std::vector<std::shared_ptr<pde_model_coefficients const>> hook_sets_;
    std::shared_ptr<pde_scheme>                                scheme_;
    std::vector<size_t>                                        dimensions_;
    std::shared_ptr<pde_storage>                               storage_;
    pde_scheme::coefficient_pairs                              coefficient_pairs_;
    size_t                                                     number_of_results_ = 0;
};
}  // namespace quvira
