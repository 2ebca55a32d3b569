#pragma once

#include <cstddef>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira::pde_hooks
{
// The grids or coefficient sets a PDE hook is handed: the array and its first `count` entries must be
// there. Reported under the hook's function and the model's file; entry i is named `what` `index_word` i.
template <typename Pointer>
void check_present(Pointer const* objects, size_t count, char const* function, char const* file, int line,
                   char const* what, char const* index_word)
{
    if (objects == nullptr)
        details::check_fail(function, file, line, make_check_message("no ", what, " given"));
    for (size_t i = 0; i < count; ++i)
        if (!objects[i])
            details::check_fail(function, file, line, make_check_message(what, index_word, i, " is missing"));
}
}  // namespace quvira::pde_hooks
