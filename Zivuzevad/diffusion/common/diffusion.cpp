/*
 * Base behaviour shared by all diffusions. The constructor requires at least one date; check_self
 * lets create_market_data confirm it was given the diffusion itself; coefficients throws
 * NotImplementedError; factor_correlation reports no correlation of its own. The static helpers
 * downcast a market-data view to a curve or spot type and yield null when the view is of another
 * type.
 */
#include "Zivuzevad/diffusion/common/diffusion.h"

#include "Core/check.h"
#include "Core/not_implemented_error.h"
#include "Market/discount_curve.h"
#include "Market/equity_spot.h"
#include "Market/fx_spot.h"
#include "Market/survival_curve.h"

namespace quvira
{
namespace
{
constexpr char const* source          = "Zivuzevad/diffusion/common/diffusion";
constexpr int         empty_dates_line = 31;
constexpr int         self_line        = 38;
constexpr int         coefficients_line = 52;
}  // namespace

diffusion::diffusion(std::vector<datetime> const& dates) : dates_(dates)
{
    if (dates_.empty())
        details::check_fail("diffusion", source, empty_dates_line,
                            "a diffusion needs at least one simulation date, its valuation date");
}

diffusion::~diffusion() = default;

void diffusion::check_self(std::shared_ptr<diffusion const> const& self) const
{
    // Compares addresses, so only the very same object passes, not an equal copy.
    if (self.get() != this)
        details::check_fail("create_market_data", source, self_line,
                            "the view must be made with the diffusion itself as self");
}

void diffusion::coefficients(std::shared_ptr<pde_model_coefficients const>*, datetime const&, datetime const&) const
{
    throw NotImplementedError(SourceLocation{"coefficients", source, coefficients_line},
                              "coefficients function not implemented!");
}

matrix<double> const* diffusion::factor_correlation() const
{
    // With null, simulation_manager skips comparing this diffusion's block of the correlation.
    return nullptr;
}

std::shared_ptr<discount_curve const> diffusion::diffusion_discount_curve(std::shared_ptr<market_data const> const& data)
{
    // dynamic_pointer_cast shares ownership with data and returns null when the view is not a
    // discount curve.
    return std::dynamic_pointer_cast<discount_curve const>(data);
}

std::shared_ptr<survival_curve const> diffusion::diffusion_survival_curve(std::shared_ptr<market_data const> const& data)
{
    return std::dynamic_pointer_cast<survival_curve const>(data);
}

std::shared_ptr<equity_spot const> diffusion::diffusion_equity_spot(std::shared_ptr<market_data const> const& data)
{
    return std::dynamic_pointer_cast<equity_spot const>(data);
}

std::shared_ptr<fx_spot const> diffusion::diffusion_fx_spot(std::shared_ptr<market_data const> const& data)
{
    return std::dynamic_pointer_cast<fx_spot const>(data);
}
}  // namespace quvira
