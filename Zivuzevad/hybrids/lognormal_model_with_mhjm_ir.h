#pragma once

#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class parameter_markovian_hjm;
class parameter_lognormal;

// Base of the hybrid calibrations of a lognormal asset (equity price, FX rate) beside Markovian HJM
// rates. It holds the rate parameters, the asset-asset correlation A (m x m) and the signed asset-rate
// correlation B (m x n), and calibrates a piecewise-constant asset volatility date by date, in closed
// form, so that the variance accumulated up to each grid date by asset and rate factors matches its
// target:
//     sum_{k<=i} x_ik' C x_ik + V_k' A V_k + 2 V_k' B x_ik = values[i],
// where V_k is the asset volatility of interval k times the square root of its year fraction (the same
// in every asset factor), C the rate correlation and x_ik[b] = I_b(t_i) sv_kb - mm_kb the loading of
// the integrated short rate up to t_i on rate factor b over interval k, from the HJM model's integral
// decay I and incremental volatility tables sv and mm. B holds the correlation of each asset factor with
// each rate factor's short-rate moves. The HJM model's factor normals move the short rate DOWN (a positive
// normal lowers the factor state), so B is minus the correlation of the asset's normals with the rate
// factors' normals, and a B entry above zero raises the asset's variance. The derived classes say how B
// is cut from a caller's matrix.
//
// The loading x_ik treats the two integrals of an interval as perfectly correlated, which is exact for
// constant I; otherwise its error shrinks with the interval length.
class ZIVUZEVAD_EXPORT lognormal_model_with_mhjm_ir
{
public:
    virtual ~lognormal_model_with_mhjm_ir();

    // One volatility row per grid date (row 0 zero), the asset block A as correlation, the grid as
    // volatility dates and `day_convention` for the year fractions. values[i] is the target total
    // variance from dates[0] to dates[i]; values[0] is not read. The grid must be non-empty and strictly
    // increasing and values at least as long as the grid, each target read a finite number; with one date
    // nothing is read from values.
    // A target below what the rates and the earlier intervals already give yields a negative volatility;
    // a target that no real volatility reaches (negative discriminant) yields 0. Both are warned of.
    std::shared_ptr<parameter_lognormal const> calibrate(
        std::vector<datetime> const& dates, std::vector<double> const& values,
        std::shared_ptr<day_count_convention const> const& day_convention) const;

    std::shared_ptr<parameter_markovian_hjm const> const& ir_parameters() const { return ir_parameters_; }
    matrix<double> const& correlation_asset_ir() const { return correlation_asset_ir_; }
    matrix<double> const& correlation_asset() const { return correlation_asset_; }

protected:
    // The two blocks that a derived constructor cuts from its caller's correlation.
    struct correlation_blocks
    {
        matrix<double> asset_ir, asset;
    };

    // Takes over the storage of both blocks; the arguments are left empty.
    lognormal_model_with_mhjm_ir(datetime const& valuation_date,
                                 std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                 matrix<double>&& correlation_asset_ir, matrix<double>&& correlation_asset);
    lognormal_model_with_mhjm_ir(datetime const& valuation_date,
                                 std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                 correlation_blocks&& blocks);

    // The caller's R x R correlation of n rate factors followed by the asset factors: checks that it
    // is square with R > n (failing under `function`), then cuts A[a][b] = c[n+b][n+a] and
    // B[a][k] = sign(k) c[k][n+a], where sign(k) is -1 for k < negated and +1 after.
    static correlation_blocks asset_blocks(matrix<double> const& correlation, size_t n, size_t negated,
                                           char const* function);

    // The rate parameter set, failing under `function` when it is missing.
    static parameter_markovian_hjm const& checked(std::shared_ptr<parameter_markovian_hjm const> const& parameters,
                                                  char const* name, char const* function);

private:
    datetime                                       valuation_date_;
    std::shared_ptr<parameter_markovian_hjm const> ir_parameters_;
    matrix<double>                                 correlation_asset_ir_;
    matrix<double>                                 correlation_asset_;
};
}  // namespace quvira
