#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"

#include "Core/smp_tools.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira::hjm_calibration
{
double objective::strike(size_t i) const
{
    return strikes.empty() ? targets[i]->swap_rate() : strikes[i];
}

void objective::residuals(vector<double> const& x, vector<double>& out) const
{
    map_from_R(x, parameter, settings.decay_bounds(), settings.volatility_bounds(),
               settings.calibrate_correlation_flag());
    model.fill();
    size_t const m = model_volatilities.size();
    // Each body writes only its own targets' roots, volatilities and residuals: the same bits on any back end.
    smp_tools_impl::For(0, static_cast<int>(m), [&](int begin, int end) {
        for (auto i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i)
        {
            auto         row   = roots.row(i);
            double const v     = targets[i]->implied_volatility(strike(i), model, row, 20, 1e-10);
            model_volatilities[i] = v;
            out[i]                = (market[i] - v) * weight;
        }
    });
    if (settings.regularization_flag())
        tikhonov_regularization(out, parameter, m, settings.regularization_factor());
}
}  // namespace quvira::hjm_calibration
