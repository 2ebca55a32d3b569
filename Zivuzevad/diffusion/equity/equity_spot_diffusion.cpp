/*
 * An equity spot whose values are simulated per-path prices. finalize() turns the current log
 * states into spots with spot_paths::store, writing them into previous_states_. spots() and
 * forward() then read that block. forward() starts from the domestic curve's per-path log discount
 * factors and scales them with the stored spots.
 */
#include "Zivuzevad/diffusion/equity/equity_spot_diffusion.h"

#include <utility>

#include "Core/not_implemented_error.h"
#include "Zivuzevad/diffusion/common/spot_paths.h"
#include "Zivuzevad/diffusion/common/view_dates.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity.h"

namespace quvira
{
equity_spot_diffusion::equity_spot_diffusion(std::shared_ptr<discount_curve const>   domestic_curve,
                                             std::shared_ptr<diffusion_equity const> diffusion,
                                             matrix<double>&& current_states, matrix<double>&& previous_states,
                                             std::shared_ptr<void const> storage)
    : equity_spot(diffusion->dates().front()), domestic_curve_(std::move(domestic_curve)),
      diffusion_(std::move(diffusion)), storage_(std::move(storage)), current_states_(std::move(current_states)),
      previous_states_(std::move(previous_states))
{
}

equity_spot_diffusion::~equity_spot_diffusion() = default;

void equity_spot_diffusion::finalize(datetime const& date)
{
    valuation_date_ = date;
    // Passing nullptr means no foreign term, unlike the FX view. The result overwrites
    // previous_states_, which other holders of that block share.
    spot_paths::store(previous_states_, current_states_, domestic_curve_->log_normalized_discounting(), nullptr);
    finalized_ = true;
}

vector<double> equity_spot_diffusion::spots() const
{
    view_dates::check_finalized(finalized_,
                                SourceLocation{"spots", "Zivuzevad/diffusion/equity/equity_spot_diffusion", __LINE__});
    return previous_states_.row(0);
}

void equity_spot_diffusion::forward(vector<double>& out, datetime const& t, datetime const& T) const
{
    // The check covers out against the stored spot block before anything is written into out.
    spot_paths::check_outputs(out, previous_states_);
    // out first receives the per-path log of P(t, T). scale then turns it into the forward, using
    // the spots in previous_states_.
    domestic_curve_->log_df(out, t, T);
    spot_paths::scale(out, previous_states_, nullptr);
}

double equity_spot_diffusion::spot() const
{
    throw NotImplementedError(SourceLocation{"spot", "Zivuzevad/diffusion/equity/equity_spot_diffusion", 57},
                              "not implemented");
}
}  // namespace quvira
