/*
 * check_finite scans a matrix in storage order and fails at its first NaN or infinite entry.
 */
#include "Zivuzevad/models/value_checks.h"

#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
void check_finite(matrix<double> const& values, char const* function, char const* file, int line, char const* what)
{
    size_t const columns = values.columns();
    // The flat index splits as e / columns and e % columns: with 3 columns, e = 7 is reported as
    // (2, 1).
    for (size_t e = 0; e < values.size(); ++e)
        if (!std::isfinite(values.data()[e]))
            details::check_fail(function, file, line,
                                make_check_message(what, " (", e / columns, ", ", e % columns, ") is ",
                                                   values.data()[e], ", not a finite number"));
}
}  // namespace quvira
