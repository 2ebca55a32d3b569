#pragma once

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira::model_checks
{
// Reports a failed precondition of a model operation unless `condition` holds; the message is composed
// from `parts` only then.
template <typename... Parts>
void require(bool condition, char const* function, char const* file, int line, Parts const&... parts)
{
    if (!condition) [[unlikely]]
        details::check_fail(function, file, line, make_check_message(parts...));
}
}  // namespace quvira::model_checks
