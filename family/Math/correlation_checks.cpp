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
}  // namespace quvira
