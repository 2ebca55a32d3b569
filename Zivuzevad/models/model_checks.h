#pragma once

#include <string>

#include "Core/check.h"

namespace quvira::model_checks
{
// Reports a failed precondition of a model operation unless `condition` holds.
inline void require(bool condition, char const* function, char const* file, int line, std::string const& message)
{
    if (!condition)
        details::check_fail(function, file, line, message);
}
}  // namespace quvira::model_checks
