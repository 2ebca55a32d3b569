#pragma once

#include <cstddef>

#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
// The per-step shift of each random factor's draws for one diffusion: row_dot(step, factor) is the dot
// product of a step row with a factor row, and the diffusion's model takes z - row_dot(step, factor) as the
// factor's standard normal over step (dates[step - 1], dates[step]].
//
// A simulation runs under the numeraire currency's measure, while each model's dynamics are written under its
// own currency's. A diffusion of the numeraire's currency (its rate, an equity quoted in it, and an FX rate
// quoted as numeraire units per foreign unit) needs no shift: give it a default object. A diffusion written
// under a foreign currency's measure (that currency's rate, an equity quoted in it) needs the quanto shift: its
// factor i's normal under the foreign measure is z_i - sum_c rho(i, c) s_c(step), with c the factors of the FX
// rate of that currency, rho(i, c) the correlation of the simulation's normals (the matrix handed to
// simulation_manager) and s_c(step) the FX factor c's volatility over the step, sqrt of sigma_c^2 integrated
// over it (`model_lognormal::incremental_volatility_sv`, or sigma_c sqrt(dt) for a constant volatility). So:
//   factor_matrix: one row per factor i of the diffusion, one column per FX factor c: rho(i, c);
//   step_matrix:   one row per simulation date (row k for the step ending at dates[k]; row 0 unused), one
//                  column per FX factor c: s_c(k).
// The shift is exact for a factor whose loading is constant over the step (a lognormal factor, an HJM factor
// without mean reversion); with mean reversion k it misses the quanto drift by a relative (k dt)^2 / 24 or so.
// simulation_manager warns when a foreign rate is correlated with its FX rate and has no shift.
class ZIVUZEVAD_EXPORT change_of_measure
{
public:
    change_of_measure() = default;
    // Takes over both matrices' storage; the arguments are left without storage. A factor matrix with
    // fewer columns than the step matrix (both holding values) is refused and the arguments kept.
    change_of_measure(matrix<double>&& factor_matrix, matrix<double>&& step_matrix);

    // Sum over k < step columns of step(i, k) x factor(j, k); 0 when either matrix is empty. The order
    // of summation is fixed (blocks of 32 into 8 lanes, then the tail) so that every build gives the
    // same bits. A row index beyond its matrix fails.
    double row_dot(size_t i, size_t j) const;

private:
    matrix<double> factor_matrix_;
    matrix<double> step_matrix_;
};
}  // namespace quvira
