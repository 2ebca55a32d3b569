/*
 * Measures how far the skew's drift can push the local-volatility factor away from its level, and
 * warns when that exceeds runaway_limit. runaway walks the simulation dates in order, using G from
 * integral_decay at each date, and keeps running sums per factor; warn_on_runaway turns the result
 * into a non-fatal warning.
 */
#include <algorithm>
#include <vector>

#include "Core/check_message.h"
#include "Core/warning.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
// Returns the largest level_pull - G * pull seen over all dates and factors, and never less than
// zero. For example, with pull = 0.5, level_pull = 0.3 and G = 0.4, the gap is 0.3 - 0.2 = 0.1.
double model_cheyette::runaway() const
{
    std::vector<datetime> const& dates = *dates_;
    size_t const                 n     = number_of_factors();
    matrix<double> const&        sv    = hjm_model_->incremental_volatility_sv();
    matrix<double> const&        skew  = parameter_->skew_parameter();
    vector<double>               G(n), G_previous(n, 0.0);
    std::vector<double>          pull(n, 0.0), level_pull(n, 0.0);  // sums of b v^2 and k b v^2
    double                       worst = 0.0;
    for (size_t i = 0; i < dates.size(); ++i)
    {
        hjm_model_->integral_decay(dates[i], G);
        // The valuation date adds nothing to the sums, but its G is still stored as G_previous for
        // the next date.
        if (!(dates[i] == valuation_date_))
            for (size_t j = 0; j < n; ++j)
            {
                double const bv2 = skew(skew_row(dates[i]), j) * sv(i, j) * sv(i, j);
                // With use_integral_decay_, the level comes from the previous date's G, which is
                // zero before the first date. Otherwise it is the constant long-term skew level.
                double const k   = use_integral_decay_ ? G_previous[j] : parameter_->long_term_skew_level();
                pull[j] += bv2;
                level_pull[j] += k * bv2;
            }
        for (size_t j = 0; j < n; ++j)
        {
            worst         = std::max(worst, level_pull[j] - G[j] * pull[j]);
            G_previous[j] = G[j];
        }
    }
    return worst;
}

void model_cheyette::warn_on_runaway(SourceLocation const& where) const
{
    double const pull = runaway();
    // The warning is passed false as its last argument, so a runaway is reported and the caller
    // carries on.
    if (pull > runaway_limit)
        Warning::warn(where,
                      make_check_message("the skew's drift pushes the local-volatility factor outwards by ", pull,
                                         ", beyond ", runaway_limit, ": the rate can run away before the cap holds "
                                         "it, the simulated discount falls short of the curve and the swaption "
                                         "mixture leaves the simulation"),
                      false);
}
}  // namespace quvira
