#include "Zivuzevad/parameters/parameter_checks.h"

#include <cmath>
#include <limits>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira::parameter_checks
{
void check_equal(char const* file, int line, char const* head, char const* first_words, size_t first,
                 char const* second_words, size_t second)
{
    if (first == second)
        return;
    details::check_fail("validate", file, line, make_check_message(head, first_words, first, second_words, second));
}

void check_factor_columns(char const* file, int line, char const* head, char const* first_words,
                          matrix<double> const& values, char const* second_words, size_t factors)
{
    if (values.rows() > 0)
        check_equal(file, line, head, first_words, values.columns(), second_words, factors);
}

void check_symmetric(char const* file, int line, matrix<double> const& correlation)
{
    double const tolerance = std::numeric_limits<double>::epsilon();
    for (size_t i = 1; i < correlation.rows(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (!(std::abs(correlation(i, j) - correlation(j, i)) < tolerance))
                details::check_fail("validate", file, line, "correlation matrix is not symetric");
}

void no_held(char const* function, char const* file, int line, char const* message)
{
    details::check_fail(function, file, line, message);
}
}  // namespace quvira::parameter_checks
