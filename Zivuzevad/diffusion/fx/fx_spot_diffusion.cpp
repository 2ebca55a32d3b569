/*
 * An FX spot whose values are simulated per-path exchange rates. The base fx_spot keeps the
 * diffusion's first date and initial rate. finalize() converts the current log states into rates
 * in previous_states_, using the domestic discounting and the foreign one as the extra term.
 * spots() and forward() read that block. forward() builds per-path domestic and foreign log
 * discount factors and combines them with the stored rates.
 */
#include "Zivuzevad/diffusion/fx/fx_spot_diffusion.h"

#include <utility>

#include "Core/not_implemented_error.h"
#include "Zivuzevad/diffusion/common/spot_paths.h"
#include "Zivuzevad/diffusion/common/view_dates.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx.h"

namespace quvira
{
fx_spot_diffusion::fx_spot_diffusion(std::shared_ptr<discount_curve const> domestic_curve,
                                     std::shared_ptr<discount_curve const> foreign_curve,
                                     std::shared_ptr<diffusion_fx const> diffusion, matrix<double>&& current_states,
                                     matrix<double>&& previous_states, std::shared_ptr<void const> storage)
    : fx_spot(diffusion->dates().front(), diffusion->spot()), domestic_curve_(std::move(domestic_curve)),
      foreign_curve_(std::move(foreign_curve)), diffusion_(std::move(diffusion)), storage_(std::move(storage)),
      current_states_(std::move(current_states)), previous_states_(std::move(previous_states))
{
}

fx_spot_diffusion::~fx_spot_diffusion() = default;

void fx_spot_diffusion::finalize(datetime const& date)
{
    valuation_date_         = date;
    // Both normalised discountings are copied into locals that store reads. The foreign one goes
    // in by address, which selects the two-curve formula.
    vector<double> const ld = domestic_curve_->log_normalized_discounting();
    vector<double> const lf = foreign_curve_->log_normalized_discounting();
    spot_paths::store(previous_states_, current_states_, ld, &lf);
    finalized_ = true;
}

vector<double> fx_spot_diffusion::spots() const
{
    view_dates::check_finalized(finalized_, SourceLocation{"spots", "Zivuzevad/diffusion/fx/fx_spot_diffusion", __LINE__});
    return previous_states_.row(0);
}

void fx_spot_diffusion::forward(vector<double>& out, datetime const& t, datetime const& T) const
{
    spot_paths::check_outputs(out, previous_states_);
    // A scratch vector sized like out holds the foreign log discount factors.
    vector<double> foreign(out.size());
    foreign_curve_->log_df(foreign, t, T);
    domestic_curve_->log_df(out, t, T);
    // out holds the domestic log discount factors at this point. scale combines them with the
    // foreign ones and the stored rates.
    spot_paths::scale(out, previous_states_, &foreign);
}

double fx_spot_diffusion::spot() const
{
    throw NotImplementedError(SourceLocation{"spot", "Zivuzevad/diffusion/fx/fx_spot_diffusion", 65},
                              "not implemented");
}
}  // namespace quvira
