#pragma once

#include <cstddef>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class parameter_lognormal;

// The log of a lognormal asset (equity price or FX rate) relative to its start, driven by correlated
// factors with piecewise-constant volatilities. One state row, one column per path. The discount-curve
// drift is the diffusion's business, not the model's.
//
// Volatility rows follow the HJM model's convention: row r of the parameter governs the period
// (vd[r-1], vd[r]] of the volatility dates vd, row 0 everything before vd[0] and the last row
// everything after the last date. A step's table entry is the square root of sigma^2 integrated
// exactly over the step; a step within one period keeps the sign of that period's volatility.
//
// The parameter set and the dates are held by address: the caller keeps both alive. The convexity
// correction uses the parameter's correlation, so the simulation must correlate the model's normals
// with that same matrix for exp(state) to be a martingale.
class ZIVUZEVAD_EXPORT model_lognormal
{
public:
    // The dates must not decrease and must not start before the valuation date; the parameter set needs
    // at least one volatility date.
    model_lognormal(parameter_lognormal const& parameter, datetime const& valuation_date,
                    std::vector<datetime> const& dates);
    // The parameter set and the dates are held by address: temporaries would dangle, so they do not compile. The caller keeps
    // them alive: `*read_from_json(path)` as argument compiles and dangles (see model_markovian_hjm.h).
    model_lognormal(parameter_lognormal&&, datetime const&, std::vector<datetime> const&) = delete;
    model_lognormal(parameter_lognormal const&, datetime const&, std::vector<datetime>&&) = delete;

    size_t number_of_states() const { return 1; }
    size_t number_of_factors() const;

    // Row i of `out` (at least dates.size() rows, one column per factor) = the signed volatility of the
    // step from the previous date (the valuation date for i = 0) to dates[i].
    void incremental_volatility_sv(std::vector<datetime> const& dates, matrix<double>& out) const;

    matrix<double> const&        incremental_volatilities() const { return incremental_volatilities_; }
    std::vector<datetime> const& model_dates() const { return model_dates_; }

    // current(0, p) += sum_k s_k (normals(k, p) - m_k) - s'Cs / 2, s the table row `step`, m_k the change
    // of measure's row_dot(step, k). `normals` has a row per factor and as many columns as `current`.
    void propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                   matrix<double>& current_states) const;

private:
    void initialize();

    parameter_lognormal const*   parameter_;
    datetime                     valuation_date_;
    std::vector<datetime> const* dates_;
    std::vector<datetime>        model_dates_;
    matrix<double>               incremental_volatilities_;
};
}  // namespace quvira
