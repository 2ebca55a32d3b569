#include "PDE/pde_scheme.h"

#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Math/correlation_checks.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "PDE/theta_adi_scheme.h"
#include "PDE/time_grid.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/pde_scheme";

void check_axes(std::vector<std::shared_ptr<space_grid const>> const& axes)
{
    if (axes.empty())
        details::check_fail("create_scheme", kFile, __LINE__, "no space grid given");
    for (size_t a = 0; a < axes.size(); ++a)
    {
        if (!axes[a])
            details::check_fail("create_scheme", kFile, __LINE__, make_check_message("space grid ", a, " is missing"));
        std::vector<double> const& x = axes[a]->axis();
        if (x.size() < 3)
            details::check_fail("create_scheme", kFile, __LINE__,
                                make_check_message("space grid ", a, " has ", x.size(), " points; 3 or more needed"));
        for (size_t j = 0; j < x.size(); ++j)
            if (!std::isfinite(x[j]) || (j > 0 && !(x[j] > x[j - 1])))
                details::check_fail("create_scheme", kFile, __LINE__,
                                    make_check_message("space grid ", a, " is not finite and strictly increasing at point ", j));
    }
}

void check_axes_correlation(matrix<double> const& rho, size_t F)
{
    if (rho.size() == 0)
        return;
    if (rho.rows() != F || rho.columns() != F)
        details::check_fail("create_scheme", kFile, __LINE__,
                            make_check_message("correlation is ", rho.rows(), " x ", rho.columns(), " for ", F, " axes"));
    // The rules the HJM model keeps for its factors: the axes are often those factors.
    check_correlation(rho, "create_scheme", kFile, __LINE__, "the correlation");
}
}  // namespace

pde_scheme::~pde_scheme() = default;

std::shared_ptr<pde_scheme> pde_scheme::create_scheme(
    std::shared_ptr<time_grid const> const& grid, std::vector<std::shared_ptr<space_grid const>> const& axes,
    std::vector<std::shared_ptr<pde_model_coefficients const>> const& coefficients, std::vector<size_t> const& sizes,
    std::vector<bool> const& flags, pde_scheme_type type, bool rannacher, matrix<double> const& correlation)
{
    if (!grid)
        details::check_fail("create_scheme", kFile, __LINE__, "no time grid given");
    check_axes(axes);
    if (type != DOUGLAS_ADI && type != CRAIG_SNEYD_ADI)
        details::check_fail("create_scheme", kFile, __LINE__,
                            make_check_message("unknown scheme type ", static_cast<int>(type)));
    if (grid->is_direction_forward() && axes.size() > 1 && type == CRAIG_SNEYD_ADI && correlation.size() > 0)
        details::check_fail("create_scheme", kFile, __LINE__,
                            "forward stepping on several correlated axes takes the Douglas splitting");
    if (sizes.size() > 1 || flags.size() > 1)
        details::check_fail("create_scheme", kFile, __LINE__,
                            make_check_message("sizes and flags take at most one entry each, got ", sizes.size(),
                                               " and ", flags.size()));
    check_axes_correlation(correlation, axes.size());
    auto scheme = std::make_shared<theta_adi_scheme>(grid, axes, type, rannacher ? (sizes.empty() ? 2 : sizes[0]) : 0,
                                                     flags.empty() || flags[0], correlation);
    if (coefficients.size() != axes.size())
        details::check_fail("create_scheme", kFile, __LINE__,
                            make_check_message(coefficients.size(), " coefficient sets for ", axes.size(), " axes"));
    for (size_t a = 0; a < coefficients.size(); ++a)
        pde_details::check_coefficient_set(coefficients[a].get(), a, scheme->nodes(), "create_scheme");
    return scheme;
}
}  // namespace quvira
