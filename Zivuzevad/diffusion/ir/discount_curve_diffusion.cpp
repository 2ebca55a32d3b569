/*
 * Serves per-path discount factors for a simulated rate by passing each query, together with the
 * current state matrix, to the owning diffusion_ir. finalize only records the valuation date, so
 * nothing is cached and the answers follow the states as they advance.
 */
#include "Zivuzevad/diffusion/ir/discount_curve_diffusion.h"

#include <utility>

#include "Core/not_implemented_error.h"
#include "Zivuzevad/diffusion/common/view_dates.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Zivuzevad/diffusion/ir/discount_curve_diffusion";
}

discount_curve_diffusion::discount_curve_diffusion(std::shared_ptr<diffusion_ir const> diffusion,
                                                   matrix<double>&& current_states, matrix<double>&& previous_states,
                                                   std::shared_ptr<void const> storage)
    : diffusion_(std::move(diffusion)), storage_(std::move(storage)), current_states_(std::move(current_states)),
      previous_states_(std::move(previous_states))
{
}

discount_curve_diffusion::~discount_curve_diffusion() = default;

void discount_curve_diffusion::finalize(datetime const& date)
{
    // No values are computed here; later queries read current_states_ as it is at the time of the
    // call.
    valuation_date_ = date;
    finalized_      = true;
}

double discount_curve_diffusion::df(datetime const&) const
{
    throw NotImplementedError(SourceLocation{"df", source, 52}, "df");
}

double discount_curve_diffusion::log_df(datetime const&, datetime const&) const
{
    throw NotImplementedError(SourceLocation{"log_df", source, 46}, "log_df");
}

void discount_curve_diffusion::log_df(vector<double>& out, datetime const& t, datetime const& T) const
{
    // check_asked refuses a query made before the first finalize, or at a date other than the last
    // finalized one.
    view_dates::check_asked(finalized_, valuation_date_, t, SourceLocation{"log_df", source, __LINE__});
    diffusion_->log_df(out, current_states_, t, T);
}

void discount_curve_diffusion::discounting(vector<double>& out, datetime const& t) const
{
    view_dates::check_asked(finalized_, valuation_date_, t, SourceLocation{"discounting", source, __LINE__});
    diffusion_->discounting(out, current_states_, t);
}

vector<double> discount_curve_diffusion::log_normalized_discounting() const
{
    // This skips the date check. The returned view shows whatever the row holds when it is read.
    return diffusion_->log_normalized_discounting(current_states_);
}
}  // namespace quvira
