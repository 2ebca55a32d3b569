#pragma once

#include <cstddef>
#include <memory>

#include "Vectorization/matrix.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// The shape checks that the parameter sets run in validate.
namespace quvira::parameter_checks
{
// Fails under "validate" with `head`, then `first_words` `first` `second_words` `second`, unless first
// equals second.
void check_equal(char const* file, int line, char const* head, char const* first_words, size_t first,
                 char const* second_words, size_t second);

// check_equal of the column count of `values` with `factors`, for a matrix whose rows are read per
// factor. A matrix without rows is read nowhere and passes.
void check_factor_columns(char const* file, int line, char const* head, char const* first_words,
                          matrix<double> const& values, char const* second_words, size_t factors);

// Fails under "validate" with "correlation matrix is not symetric" at the first pair of mirrored
// entries whose difference is not below 2^-52 (a NaN difference included).
void check_symmetric(char const* file, int line, matrix<double> const& correlation);

// Fails under `function` with `message`: the set holds no HJM set.
[[noreturn]] void no_held(char const* function, char const* file, int line, char const* message);

// The held HJM set; fails under `function` with `message` when there is none.
template <class Held>
Held& checked_held(std::shared_ptr<Held> const& held, char const* function, char const* file, int line,
                   char const* message)
{
    if (held == nullptr)
        no_held(function, file, line, message);
    return *held;
}
}  // namespace quvira::parameter_checks
