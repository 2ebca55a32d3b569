#pragma once

#include "Vectorization/vector_math.h"

namespace quvira::testing
{
// Runs `check(set)` with the vector math layer on every instruction set this CPU supports, then puts the
// layer back on the set it ran on before.
template <typename Check>
void on_every_instruction_set(Check&& check)
{
    auto const initial = vector_math::active_instruction_set();
    for (auto set : {vector_math::instruction_set::scalar, vector_math::instruction_set::avx2,
                     vector_math::instruction_set::avx512})
    {
        if (!vector_math::supported(set))
            continue;
        vector_math::use_instruction_set(set);
        check(set);
    }
    vector_math::use_instruction_set(initial);
}
}  // namespace quvira::testing
