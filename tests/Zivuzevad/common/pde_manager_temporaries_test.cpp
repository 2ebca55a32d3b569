// pde_manager holds the caller's diffusion list and node indices by reference: from temporaries it would
// read freed memory, so such a construction must not compile.
#include <memory>
#include <type_traits>
#include <vector>

#include "Zivuzevad/common/pde_manager.h"

namespace
{
using namespace quvira;
using diffusions = std::vector<std::shared_ptr<diffusion const>>;
using sizes      = std::vector<size_t>;
using grids      = std::vector<std::shared_ptr<space_grid const>>;
using grid       = std::shared_ptr<time_grid const>;

template <class Diffusions, class Nodes>
constexpr bool constructible =
    std::is_constructible_v<pde_manager, Diffusions, grid const&, Nodes, grids const&, sizes const&,
                            std::vector<bool> const&, pde_scheme_type, bool, matrix<double> const&>;

static_assert(constructible<diffusions const&, sizes const&>);
static_assert(!constructible<diffusions&&, sizes const&>);
static_assert(!constructible<diffusions const&, sizes&&>);
static_assert(!constructible<diffusions&&, sizes&&>);
}  // namespace
