/*
 * Implements the fit's residual and Jacobian callbacks and the layout of the adjoint arrays they
 * use. residuals writes the trial unknowns into the shared parameter set, refills the model and
 * prices each fitted target in parallel, leaving the model volatilities, roots and optional
 * records behind. jacobian may only follow a residual evaluation at the very same point, which the
 * evaluated copy proves, and turns per-target reverse-mode sweeps into rows of J.
 * assign_adjoint_offsets must have set the offsets before the first Jacobian.
 */
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"

#include <algorithm>

#include "Core/check.h"
#include "Core/smp_tools.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/hjm_swaption_record.h"
#include "Zivuzevad/calibration/ir/hjm/work_array.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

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
    // Saved for the Jacobian's check that it runs at the point these results belong to.
    if (evaluated)
        evaluated->assign(x.begin(), x.end());
    model.fill();
    size_t const m = model_volatilities.size();
    // Each body writes only its own targets' roots, volatilities and residuals: the same bits on any back end.
    smp_tools_impl::For(0, static_cast<int>(m), [&](int begin, int end) {
        for (auto i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i)
        {
            auto         row   = roots.row(i);
            // At most 20 iterations to a 1e-10 tolerance, starting from this target's root row.
            double const v     = records ? targets[i]->implied_volatility(strike(i), model, row, 20, 1e-10, (*records)[i])
                                         : targets[i]->implied_volatility(strike(i), model, row, 20, 1e-10);
            model_volatilities[i] = v;
            // Market 0.0080 against model 0.0079 gives 1e-4 x 1e6 = 100.
            out[i]                = (market[i] - v) * weight;
        }
    });
    // The regularization terms fill out's entries after the m target rows.
    if (settings.regularization_flag())
        tikhonov_regularization(out, parameter, m, settings.regularization_factor());
}

void objective::jacobian(vector<double> const& x, matrix<double>& J) const
{
    // The comparison is exact: any unknown that differs in its last bit, or a missing evaluated
    // vector, fails.
    if (!evaluated || !std::equal(x.begin(), x.end(), evaluated->begin(), evaluated->end()))
        details::check_fail("jacobian", file, __LINE__,
                            "the Jacobian reads the residual evaluation at its own point, which did not run");
    auto const& db   = settings.decay_bounds();
    auto const& vb   = settings.volatility_bounds();
    bool const  flag = settings.calibrate_correlation_flag();
    // The records hold the model that the residuals filled at x: refilling would only make them stale.
    if (!records)
    {
        map_from_R(x, parameter, db, vb, flag);
        model.fill();
    }
    size_t const m = model_volatilities.size();
    // The regularization rows come from their own adjoint pass, before the target rows.
    if (settings.regularization_flag())
        tikhonov_regularization_aad(parameter, m, settings.regularization_factor(), x, db, vb, J);
    map_from_R_derivative const transform(x, parameter, db, vb, flag);
    // A body's targets each take an adjoint array of the block; the tables carry them back in one pass.
    smp_tools_impl::For(0, static_cast<int>(m), [&](int begin, int end) {
        auto const          first = static_cast<size_t>(begin), count = static_cast<size_t>(end - begin);
        // 32 KB on the stack: a body of 25 two-factor targets allocates nothing.
        hjm_kernels::work_array<4096> block(count * adjoint_size);
        for (size_t i = first; i < first + count; ++i)
        {
            double* const adjoints = block.data((i - first) * adjoint_size);
            if (records)
                targets[i]->implied_volatility_aad(-weight, model_volatilities[i], strike(i), model, (*records)[i],
                                                   adjoints);
            else
                targets[i]->implied_volatility_aad(-weight, model_volatilities[i], strike(i), model, roots.row(i),
                                                   adjoints);
        }
        model.fill_aad(block.data(), count, adjoint_size, false);  // only the parameter's slots are read on
        for (size_t i = first; i < first + count; ++i)
        {
            vector<double> adjoints(block.data((i - first) * adjoint_size), adjoint_size);
            auto           row = J.row(i);
            // Each target's adjoints are finalized by the model, mapped by the transform into
            // sensitivities in the unknowns, and written into row i of J. Only then does the
            // parameter finalize them.
            model.finalize_aad(adjoints.data());
            transform.apply(adjoints, row);
            parameter.finalize_aad(adjoints.data());
        }
    });
}

// Offsets run in order: a parameter set with 10 state parameters and a model with 4 get offsets 0
// and 10 and a length of 14. An object already assigned keeps its offset and adds nothing, and one
// not initialized gets an offset but no room.
size_t assign_adjoint_offsets(parameter_markovian_hjm& P, model_markovian_hjm& model)
{
    size_t total = 0;
    for (aad_state_parameters_manager* object : {static_cast<aad_state_parameters_manager*>(&P),
                                                 static_cast<aad_state_parameters_manager*>(&model)})
    {
        if (object->offset_assigned())
            continue;
        object->set_state_parameters_offset(total);
        object->set_offset_assigned(true);
        if (object->initialized())
            total += object->state_parameters_size();
    }
    return total;
}
}  // namespace quvira::hjm_calibration
