#include "Math/correlation_checks.h"

#include <cmath>

#include <Eigen/Eigenvalues>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
// How far a correlation may stray from symmetry, a unit diagonal and a non-negative spectrum: rounding
// of values that were written as a correlation, nothing more.
constexpr double correlation_tolerance = 1e-12;
}  // namespace

void check_correlation(matrix<double> const& rho, char const* function, char const* file, int line, char const* what)
{
    size_t const F = rho.rows();
    for (size_t i = 0; i < F; ++i)
    {
        if (!(std::fabs(rho(i, i) - 1.0) <= correlation_tolerance))
            details::check_fail(function, file, line,
                                make_check_message(what, "'s diagonal entry ", i, " is ", rho(i, i), ", not 1"));
        for (size_t j = 0; j < i; ++j)
        {
            if (!(std::fabs(rho(i, j)) <= 1.0))
                details::check_fail(function, file, line,
                                    make_check_message(what, " (", i, ", ", j, ") is ", rho(i, j),
                                                       ", outside [-1, 1]"));
            if (!(std::fabs(rho(i, j) - rho(j, i)) <= correlation_tolerance))
                details::check_fail(function, file, line,
                                    make_check_message(what, " is not symmetric: (", i, ", ", j, ") is ", rho(i, j),
                                                       " but (", j, ", ", i, ") is ", rho(j, i)));
        }
    }
    if (F < 3)  // bounded entries with a unit diagonal make a 2 x 2 correlation positive semi-definite
        return;
    Eigen::MatrixXd lower(F, F);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j)
            lower(i, j) = rho(i, j);
    double const smallest =
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(lower, Eigen::EigenvaluesOnly).eigenvalues()(0);
    if (!(smallest >= -correlation_tolerance * static_cast<double>(F)))
        details::check_fail(function, file, line,
                            make_check_message(what, " is not positive semi-definite: its smallest eigenvalue is ",
                                               smallest));
}

// Column by column: entry (i, j) less what the earlier columns explain, divided by the pivot's root.
void semidefinite_correlation_factor(matrix<double> const& rho, matrix<double>& factor, char const* function,
                                     char const* file, int line)
{
    size_t const N         = rho.rows();
    double const tolerance = correlation_tolerance * static_cast<double>(N);
    factor.fill(0.0);
    auto const unexplained = [&](size_t i, size_t j) {
        double s = rho(i, j);
        for (size_t k = 0; k < j; ++k)
            s -= factor(i, k) * factor(j, k);
        return s;
    };
    for (size_t j = 0; j < N; ++j)
    {
        double const pivot = unexplained(j, j);
        if (pivot > tolerance)
        {
            double const root = std::sqrt(pivot);
            factor(j, j)      = root;
            for (size_t i = j + 1; i < N; ++i)
                factor(i, j) = unexplained(i, j) / root;
            continue;
        }
        if (!(pivot >= -tolerance))
            details::check_fail(function, file, line,
                                make_check_message("correlation matrix is bad! It is not positive semi-definite: "
                                                   "factor ", j, " keeps a variance of ", pivot,
                                                   " after the factors before it"));
        for (size_t i = j + 1; i < N; ++i)
        {
            double const rest = unexplained(i, j);
            if (!(std::fabs(rest) <= tolerance))
                details::check_fail(function, file, line,
                                    make_check_message("correlation matrix is bad! It is not positive "
                                                       "semi-definite: factor ", j, " has no variance left after "
                                                       "the factors before it (", pivot, "), yet its correlation "
                                                       "with factor ", i, " differs by ", rest,
                                                       " from what they explain"));
        }
    }
}
}  // namespace quvira
