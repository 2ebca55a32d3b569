// The solver holds the caller's parameter set by address: from a temporary it would read freed memory, so
// such a construction must not compile (the levels, a non-const reference, refuse temporaries already).
#include <type_traits>
#include <vector>

#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

namespace
{
using namespace quvira;
using dates = std::vector<datetime>;

template <class Levels, class Parameter>
constexpr bool constructible =
    std::is_constructible_v<black_karasinski_pde_solver, datetime const&, Levels, Parameter, dates const&,
                            calibration_black_karasinski_settings const&>;

static_assert(constructible<std::vector<double>&, parameter_black_karasinski const&>);
static_assert(!constructible<std::vector<double>&, parameter_black_karasinski&&>);
static_assert(!constructible<std::vector<double>&&, parameter_black_karasinski const&>);
}  // namespace
