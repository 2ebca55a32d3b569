/*
 * Turns the residuals at the returned point into a fit report. It keeps only strikes with a
 * non-zero weight and takes each residual's magnitude as that quote's misfit. These misfits go to
 * calibration_fit::summarize together with a callback that names a quote by its target and strike.
 */
#include <cmath>

#include "Core/check_message.h"
#include "Zivuzevad/calibration/calibration_fit_record.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_internal.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"

namespace quvira::cheyette_calibration
{
// The residuals are already 1e4 w (market - model): bp for every strike that the fit weighs.
calibration_fit_report fit_report(targets const& swaptions, market_quotes const& market, vector<double> const& residuals,
                                  optimization_algorithm_output const& output)
{
    std::vector<double>                     misfits;
    // quotes and misfits stay index-aligned, so the callback can label quote q from its (target,
    // strike) pair only when the summary asks for it.
    std::vector<std::pair<size_t, size_t>> quotes;  // (target, strike)
    for (size_t i = 0; i < swaptions.size(); ++i)
        for (size_t j = 0; j < market.weights[i].size(); ++j)
            if (market.weights[i][j] != 0.0)
            {
                misfits.push_back(std::abs(residuals[market.offsets[i] + j]));
                quotes.emplace_back(i, j);
            }
    return calibration_fit::summarize(output, misfits, [&](size_t q) {
        auto const [i, j] = quotes[q];
        return make_check_message(target_name(swaptions, i), " at strike ", swaptions[i]->swaptions()->strikes()[j]);
    });
}
}  // namespace quvira::cheyette_calibration
