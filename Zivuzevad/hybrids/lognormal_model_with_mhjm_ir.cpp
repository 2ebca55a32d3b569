#include "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir.h"

#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/warning.h"
#include "Math/correlation_checks.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir";

void check_grid(std::vector<datetime> const& dates, std::vector<double> const& values,
                std::shared_ptr<day_count_convention const> const& day_convention)
{
    if (dates.empty())
        details::check_fail("calibrate", file, __LINE__, "the date grid is empty: it needs at least one date");
    if (!day_convention)
        details::check_fail("calibrate", file, __LINE__, "the day count convention is missing");
    for (size_t i = 1; i < dates.size(); ++i)
        if (!(dates[i - 1] < dates[i]))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message("the date grid must increase strictly, but date ", i, " (",
                                                   dates[i].to_string(), ") is not after date ", i - 1, " (",
                                                   dates[i - 1].to_string(), ")"));
    if (dates.size() > 1 && values.size() < dates.size())
        details::check_fail("calibrate", file, __LINE__,
                            make_check_message("values has ", values.size(), " entries for ", dates.size(),
                                               " grid dates"));
}

double sum_of(matrix<double> const& m)
{
    double s = 0.0;
    for (double x : m)
        s += x;
    return s;
}

// u'X v for a row-major square X.
double quadratic(double const* u, matrix<double> const& X, double const* v)
{
    size_t const n = X.rows();
    double       s = 0.0;
    for (size_t r = 0; r < n; ++r)
    {
        double row = 0.0;
        for (size_t c = 0; c < n; ++c)
            row += X(r, c) * v[c];
        s += u[r] * row;
    }
    return s;
}
}  // namespace

lognormal_model_with_mhjm_ir::lognormal_model_with_mhjm_ir(
    datetime const& valuation_date, std::shared_ptr<parameter_markovian_hjm const> const& parameters,
    matrix<double>&& correlation_asset_ir, matrix<double>&& correlation_asset)
    : valuation_date_(valuation_date), ir_parameters_(parameters),
      correlation_asset_ir_(std::move(correlation_asset_ir)), correlation_asset_(std::move(correlation_asset))
{
}

lognormal_model_with_mhjm_ir::~lognormal_model_with_mhjm_ir() = default;

lognormal_model_with_mhjm_ir::lognormal_model_with_mhjm_ir(
    datetime const& valuation_date, std::shared_ptr<parameter_markovian_hjm const> const& parameters,
    correlation_blocks&& blocks)
    : lognormal_model_with_mhjm_ir(valuation_date, parameters, std::move(blocks.asset_ir), std::move(blocks.asset))
{
}

parameter_markovian_hjm const& lognormal_model_with_mhjm_ir::checked(
    std::shared_ptr<parameter_markovian_hjm const> const& parameters, char const* name, char const* function)
{
    if (!parameters)
        details::check_fail(function, file, __LINE__,
                            make_check_message("the ", name, " HJM parameter set is missing"));
    return *parameters;
}

lognormal_model_with_mhjm_ir::correlation_blocks lognormal_model_with_mhjm_ir::asset_blocks(
    matrix<double> const& correlation, size_t n, size_t negated, char const* function)
{
    size_t const R = correlation.rows();
    if (R != correlation.columns())
        details::check_fail(function, file, __LINE__,
                            make_check_message("the correlation matrix must be square, but it has ", R,
                                               " rows and ", correlation.columns(), " columns"));
    if (R <= n)
        details::check_fail(function, file, __LINE__,
                            make_check_message("the correlation matrix has ", R, " rows for ", n,
                                               " rate factors: it needs at least one asset factor after them"));
    size_t const       m = R - n;
    correlation_blocks blocks{matrix<double>(m, n), matrix<double>(m, m)};
    for (size_t a = 0; a < m; ++a)
    {
        for (size_t b = 0; b < m; ++b)
            blocks.asset(a, b) = correlation(n + b, n + a);
        for (size_t k = 0; k < n; ++k)
            blocks.asset_ir(a, k) = k < negated ? -correlation(k, n + a) : correlation(k, n + a);
    }
    // What the simulation correlates obeys the HJM model's rules: the asset block is a correlation and
    // every asset-rate entry lies in [-1, 1]. The block's lower triangle is checked as read: its
    // symmetry is left to the calibrated parameter set, which refuses an asymmetric one.
    matrix<double> lower(m, m);
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b <= a; ++b)
            lower(a, b) = lower(b, a) = blocks.asset(a, b);
    std::string const asset_block = make_check_message("the asset block (rows and columns ", n, " to ", R - 1,
                                                       ") of the correlation");
    check_correlation(lower, function, file, __LINE__, asset_block.c_str());
    for (size_t a = 0; a < m; ++a)
        for (size_t k = 0; k < n; ++k)
            if (!(std::fabs(correlation(k, n + a)) <= 1.0))
                details::check_fail(function, file, __LINE__,
                                    make_check_message("the correlation (", k, ", ", n + a, ") of rate factor ", k,
                                                       " and asset factor ", a, " is ", correlation(k, n + a),
                                                       ", outside [-1, 1]"));
    return blocks;
}

std::shared_ptr<parameter_lognormal const> lognormal_model_with_mhjm_ir::calibrate(
    std::vector<datetime> const& dates, std::vector<double> const& values,
    std::shared_ptr<day_count_convention const> const& day_convention) const
{
    check_grid(dates, values, day_convention);
    matrix<double> const& A = correlation_asset_;
    matrix<double> const& B = correlation_asset_ir_;
    matrix<double> const& C = ir_parameters_->correlation();
    size_t const          n = ir_parameters_->number_of_factors();
    size_t const          m = A.rows();
    size_t const          D = dates.size();
    // The asset weight of one interval with unit volatility in every factor.
    double const q = sum_of(A);
    if (D > 1 && !(q > 0.0))
        details::check_fail("calibrate", file, __LINE__,
                            make_check_message("the asset correlation block sums to ", q,
                                               ": a common asset volatility has no variance to match"));

    model_markovian_hjm const model(*ir_parameters_, valuation_date_, dates, false, {}, false);

    std::vector<double> v(D, 0.0);  // the interval volatilities, not yet scaled to a year
    vector<double>      X(D * n), Bx(m);  // the rate loadings of the steps to date i
    double              p = 0.0;    // sum over earlier intervals of V_k' A V_k
    for (size_t i = 1; i < D; ++i)
    {
        double h = 0.0, y = 0.0, t = 0.0;
        // Row k - 1: I(t_i) sv_k - mm_k, whose tables' difference cancels at fast mean reversion.
        model.incremental_volatility_gap(1, i, dates[i], X.data());
        for (size_t k = 1; k <= i; ++k)
        {
            double const* x = X.data() + (k - 1) * n;
            h += quadratic(x, C, x);
            double bx = 0.0;
            for (size_t a = 0; a < m; ++a)
                for (size_t b = 0; b < n; ++b)
                    bx += B(a, b) * x[b];
            if (k < i)
                y += v[k] * bx;
            else
                t = bx;
        }
        // A target that is not a finite number gives no volatility, only NaN or infinity in the parameters.
        if (!std::isfinite(values[i]))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message("the target variance ", values[i], " at date ", i, " (",
                                                   dates[i].to_string(), ") must be a finite number"));
        // q v^2 + 2 t v + (c1 + p) = 0, taking the larger root.
        double const c1 = h - values[i] + 2.0 * y;
        double const d  = (c1 + p) * q * -4.0 + (2.0 * t) * (2.0 * t);
        if (d >= 0.0)
        {
            v[i] = (std::sqrt(d) - 2.0 * t) / (q + q);
            if (v[i] < 0.0)
                Warning::warn({"calibrate", file, __LINE__},
                              make_check_message("the target variance ", values[i], " at ", dates[i].to_string(),
                                                 " is below what the rates and the earlier intervals give; the "
                                                 "interval's volatility is negative: ",
                                                 v[i]),
                              false);
        }
        else
        {
            v[i] = 0.0;
            Warning::warn({"calibrate", file, __LINE__},
                          make_check_message("no real volatility reaches the target variance ", values[i], " at ",
                                             dates[i].to_string(), " (discriminant ", d,
                                             "); the interval's volatility is set to 0"),
                          false);
        }
        p += v[i] * v[i] * q;
    }

    matrix<double> L(D, m);
    for (size_t j = 1; j < D; ++j)
    {
        double const scaled = v[j] / std::sqrt(day_convention->fraction(dates[j - 1], dates[j]));
        for (size_t a = 0; a < m; ++a)
            L(j, a) = scaled;
    }
    return std::make_shared<parameter_lognormal const>(L, A, dates, day_convention);
}
}  // namespace quvira
