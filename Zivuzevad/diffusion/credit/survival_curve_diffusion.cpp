/*
 * Presents a credit diffusion's simulated states as a per-path survival curve. The constructor
 * moves both state blocks in and holds storage so that their memory stays alive. The view computes
 * nothing itself. After the date checks in view_dates, each vector query hands current_states_ to
 * the diffusion, which produces the numbers. The scalar overloads always throw.
 */
#include "Zivuzevad/diffusion/credit/survival_curve_diffusion.h"

#include <utility>

#include "Core/not_implemented_error.h"
#include "Zivuzevad/diffusion/common/view_dates.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Zivuzevad/diffusion/credit/survival_curve_diffusion";
}

survival_curve_diffusion::survival_curve_diffusion(std::shared_ptr<diffusion_credit const> diffusion,
                                                   matrix<double>&& current_states, matrix<double>&& previous_states,
                                                   std::shared_ptr<void const> storage)
    : diffusion_(std::move(diffusion)), storage_(std::move(storage)), current_states_(std::move(current_states)),
      previous_states_(std::move(previous_states))
{
}

survival_curve_diffusion::~survival_curve_diffusion() = default;

void survival_curve_diffusion::finalize(datetime const& date)
{
    // Only the date and flag are recorded. The states are read at each later query, so a query
    // sees whatever values the shared storage holds at that moment.
    valuation_date_ = date;
    finalized_      = true;
}

void survival_curve_diffusion::log_survival_probability(vector<double>& out, datetime const& t,
                                                        datetime const& T) const
{
    view_dates::check_asked(finalized_, valuation_date_, t,
                            SourceLocation{"log_survival_probability", source, __LINE__});
    // Only t is checked against the finalize date; T is passed through unchecked. The conditional
    // probability to any horizon T can therefore be asked on that date.
    diffusion_->log_conditional_survival_probability(out, current_states_, t, T);
}

void survival_curve_diffusion::survival_probability(vector<double>& out, datetime const& t) const
{
    view_dates::check_asked(finalized_, valuation_date_, t, SourceLocation{"survival_probability", source, __LINE__});
    // Gives the diffusion the current block, with t already checked. The diffusion combines it
    // with the initial curve's survival from its first date.
    diffusion_->survival_probability(out, current_states_, t);
}

double survival_curve_diffusion::log_survival_probability(datetime const&, datetime const&) const
{
    throw NotImplementedError(SourceLocation{"log_survival_probability", source, 42}, "log_survival_probability");
}

double survival_curve_diffusion::survival_probability(datetime const&, datetime const&) const
{
    throw NotImplementedError(SourceLocation{"survival_probability", source, 49}, "survival_probability");
}
}  // namespace quvira
