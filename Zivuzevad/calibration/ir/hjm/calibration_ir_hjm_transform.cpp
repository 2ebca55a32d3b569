#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"

#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Math/cholesky_decomposition.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/calibration/ir/hjm/work_array.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::hjm_calibration
{
namespace
{
// A factor row whose entries reach unit length is scaled back to this squared length.
constexpr double clamped_length = 0.999999;
constexpr double clamped_diagonal = 0.0010000000000143778;  // sqrt(1 - 0.999999) as a double

bounds const correlation_bounds(-1.0, 1.0);

size_t strict_lower(size_t n)
{
    return n * (n - 1) / 2;
}

size_t differences(size_t rows, size_t factors)
{
    return rows > 1 ? (rows - 1) * factors : 0;
}
}  // namespace

bounds::bounds(std::vector<double> const& b) : lo(std::min(b[0], b[1])), hi(std::max(b[0], b[1])) {}

double to_x(double v, bounds const& b)
{
    double const y = ((2.0 * v - b.hi) - b.lo) / (b.hi - b.lo);
    return 0.5 * std::log((1.0 + y) / (1.0 - y)) / 0.1;
}

double from_x(double x, bounds const& b)
{
    return 0.5 * (b.lo + ((b.hi - b.lo) * std::tanh(0.1 * x) + b.hi));
}

double from_x_derivative(double x, bounds const& b)
{
    double const t = std::tanh(0.1 * x);
    return 0.5 * (b.hi - b.lo) * 0.1 * (1.0 - t * t);
}

size_t number_of_unknowns(calibration_hjm_settings const& settings, parameter_markovian_hjm const& p)
{
    size_t const count = p.decays().size() + p.volatilities().size();
    return settings.calibrate_correlation_flag() ? count + strict_lower(p.number_of_factors()) : count;
}

size_t number_of_regularization_terms(calibration_hjm_settings const& settings, parameter_markovian_hjm const& p)
{
    if (!settings.regularization_flag())
        return 0;
    size_t const f = p.number_of_factors();
    return differences(p.decays().rows(), f) + differences(p.volatilities().rows(), f);
}

void map_to_R(vector<double>& x, parameter_markovian_hjm const& p, std::vector<double> const& decay_bounds,
              std::vector<double> const& volatility_bounds, bool calibrate_correlation)
{
    size_t const n     = p.number_of_factors();
    size_t const count = p.decays().size() + p.volatilities().size() + (calibrate_correlation ? strict_lower(n) : 0);
    if (count != x.size())
        details::check_fail("map_to_R", file, __LINE__, "out of range!");
    bounds const decay(decay_bounds), volatility(volatility_bounds);
    size_t       k = 0;
    for (double const v : p.decays())
        x[k++] = to_x(v, decay);
    for (double const v : p.volatilities())
        x[k++] = to_x(v, volatility);
    if (!calibrate_correlation)
        return;
    matrix<double> L;
    L = p.correlation();
    cholesky_decomposition(L.data(), n, cholesky_decomposition_type::L);
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            x[k++] = to_x(L(i, j), correlation_bounds);
}

void map_from_R(vector<double> const& x, parameter_markovian_hjm& p, std::vector<double> const& decay_bounds,
                std::vector<double> const& volatility_bounds, bool calibrate_correlation)
{
    size_t const n      = p.number_of_factors();
    size_t const blocks = p.decays().size() + p.volatilities().size();
    if (blocks + (calibrate_correlation ? strict_lower(n) : 0) != x.size())
        details::check_fail("map_from_R", file, __LINE__, "out of range!");
    bounds const        decay(decay_bounds), volatility(volatility_bounds);
    std::vector<double> state(p.state_parameters_size());
    p.get_state_parameters(state.data());
    size_t k = 0;
    for (; k < p.decays().size(); ++k)
        state[k] = from_x(x[k], decay);
    for (; k < blocks; ++k)
        state[k] = from_x(x[k], volatility);
    if (calibrate_correlation)
    {
        // Rows of unit length (a clamped one just short of it) make a correlation whatever x holds.
        matrix<double> L(n, n, 0.0);
        L(0, 0) = 1.0;
        for (size_t i = 1; i < n; ++i)
        {
            double s = 0.0;
            for (size_t j = 0; j < i; ++j)
            {
                L(i, j) = from_x(x[k++], correlation_bounds);
                s += L(i, j) * L(i, j);
            }
            if (s >= 1.0)
            {
                double const c = std::sqrt(clamped_length / s);
                for (size_t j = 0; j < i; ++j)
                    L(i, j) *= c;
                L(i, i) = clamped_diagonal;
            }
            else
                L(i, i) = std::sqrt(1.0 - s);
        }
        size_t c = blocks;
        for (size_t a = 1; a < n; ++a)
            for (size_t b = 0; b < a; ++b)
            {
                double sum = 0.0;
                for (size_t m = 0; m <= b; ++m)
                    sum += L(a, m) * L(b, m);
                state[c++] = sum;
            }
    }
    p.set_state_parameters(state.data());
}

void tikhonov_regularization(vector<double>& residuals, parameter_markovian_hjm const& p, size_t first, double factor)
{
    size_t const F = p.decays().columns();
    size_t       k = first;
    auto const   add = [&](matrix<double> const& m) {
        for (size_t r = 1; r < m.rows(); ++r)
            for (size_t f = 0; f < F; ++f, ++k)
                if (k < residuals.size())
                    residuals[k] = (m(r, f) - m(r - 1, f)) * factor;
    };
    add(p.decays());
    add(p.volatilities());
    if (k != residuals.size())
        details::check_fail("tikhonov_regularization", file, __LINE__, "out of range");
}

map_from_R_derivative::map_from_R_derivative(vector<double> const& x, parameter_markovian_hjm const& p,
                                             std::vector<double> const& decay_bounds,
                                             std::vector<double> const& volatility_bounds, bool calibrate_correlation)
    : n_(p.number_of_factors()), decays_(p.decays().size()), blocks_(decays_ + p.volatilities().size()),
      u_(blocks_ + (calibrate_correlation ? strict_lower(n_) : 0)), unknowns_(x.size()),
      correlation_(calibrate_correlation), slopes_(std::min(u_, unknowns_))
{
    if (u_ != unknowns_)
        return;  // apply refuses
    bounds const decay(decay_bounds), volatility(volatility_bounds);
    for (size_t k = 0; k < blocks_; ++k)
        slopes_[k] = from_x_derivative(x[k], k < decays_ ? decay : volatility);
    if (!correlation_)
        return;
    L_ = p.correlation();
    cholesky_decomposition(L_.data(), n_, cholesky_decomposition_type::L);
    // Row i's unknowns in reverse, as map_from_R_aad has always summed them.
    scales_.assign(n_, 0.0);
    size_t k = u_;
    for (size_t i = n_; i-- > 1;)
    {
        double s = 0.0;
        for (size_t j = i; j-- > 0;)
        {
            double const t = std::tanh(0.1 * x[--k]);
            slopes_[k]     = 1.0 - t * t;
            s += t * t;
        }
        scales_[i] = s;
    }
}

void map_from_R_derivative::apply(vector<double> const& adjoints, vector<double>& gradient) const
{
    if (u_ != unknowns_ || gradient.size() != u_ || adjoints.size() < u_)
        details::check_fail("map_from_R_aad", file, __LINE__, "out of range!");
    size_t k = u_;
    if (correlation_)
    {
        hjm_kernels::work     storage(n_ * n_);
        matrix<double>        A = storage.matrix_view(0, n_, n_);
        matrix<double> const& L = L_;
        // C(i,j) = sum_m L(i,m) L(j,m): its adjoint reaches both rows.
        for (size_t i = n_; i-- > 1;)
            for (size_t j = i; j-- > 0;)
            {
                double const g = adjoints[--k];
                for (size_t m = 0; m <= j; ++m)
                {
                    A(i, m) += g * L(j, m);
                    A(j, m) += g * L(i, m);
                }
            }
        k = u_;
        for (size_t i = n_; i-- > 1;)
        {
            double const s    = scales_[i];
            double       sbar = 0.0, c = 1.0;
            if (s >= 1.0)
            {
                // The row was scaled back to the clamped length: L(i, .) read here is the scaled one over c.
                c        = std::sqrt(clamped_length / s);
                A(i, i)  = 0.0;
                double q = 0.0;
                for (size_t m = 0; m < i; ++m)
                    q -= A(i, m) * L(i, m);
                for (size_t m = 0; m <= i; ++m)
                    A(i, m) *= c;
                sbar = (0.5 / s) * q;
            }
            else
                sbar = -0.5 * A(i, i) / L(i, i);
            for (size_t j = i; j-- > 0;)
            {
                double const l = s >= 1.0 ? L(i, j) / c : L(i, j);
                A(i, j) += 2.0 * sbar * l;
                --k;
                gradient[k] = A(i, j) * 0.1 * slopes_[k];
            }
        }
    }
    while (k > 0)
    {
        --k;
        gradient[k] = adjoints[k] * slopes_[k];
    }
}

void map_from_R_aad(vector<double> const& adjoints, vector<double> const& x, parameter_markovian_hjm const& p,
                    std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                    bool calibrate_correlation, vector<double>& gradient)
{
    map_from_R_derivative(x, p, decay_bounds, volatility_bounds, calibrate_correlation).apply(adjoints, gradient);
}

void tikhonov_regularization_aad(parameter_markovian_hjm const& p, size_t first, double factor, vector<double> const& x,
                                 std::vector<double> const& decay_bounds, std::vector<double> const& volatility_bounds,
                                 matrix<double>& jacobian)
{
    size_t const F = p.decays().columns();
    size_t       k = first;
    auto const   add = [&](matrix<double> const& m, size_t shift, bounds const& b) {
        for (size_t r = 1; r < m.rows(); ++r)
            for (size_t f = 0; f < F; ++f, ++k)
                if (k < jacobian.rows())
                {
                    size_t const a = shift + r * F + f, c = shift + (r - 1) * F + f;
                    double const ta = std::tanh(0.1 * x[a]), tc = std::tanh(0.1 * x[c]);
                    jacobian(k, a)  = (b.hi - b.lo) * (factor * 0.5 * 0.1) * (1.0 - ta * ta);
                    jacobian(k, c)  = (b.hi - b.lo) * (-factor * 0.5 * 0.1) * (1.0 - tc * tc);
                }
    };
    add(p.decays(), 0, bounds(decay_bounds));
    add(p.volatilities(), p.decays().size(), bounds(volatility_bounds));
    if (k != jacobian.rows())
        details::check_fail("tikhonov_regularization_aad", file, __LINE__, "out of range");
}
}  // namespace quvira::hjm_calibration
