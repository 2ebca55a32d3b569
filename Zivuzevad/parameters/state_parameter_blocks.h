#pragma once

#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

// Packing of parameter members into a flat state-parameter vector, shared by the parameter sets.
namespace quvira::state_parameter_blocks
{
// Entries of the strictly lower triangle of an n x n matrix.
constexpr size_t strict_lower_size(size_t n)
{
    return n == 0 ? 0 : n * (n - 1) / 2;
}

// Fails with the frame's count message unless `count` equals `expected`. Callers run it before they
// touch the caller's buffer, so a block resized after layout never runs past it.
void check_count(char const* function, char const* file, int line, size_t expected, size_t count);

// Each returns the number of values written or read. Matrices go in storage order.
size_t pack(matrix<double> const& values, double* out);
size_t pack(std::vector<double> const& values, double* out);
size_t unpack(double const* in, matrix<double>& values);
size_t unpack(double const* in, std::vector<double>& values);

// The strictly lower triangle of the leading n x n block by rows: (1,0), (2,0), (2,1), ...
size_t pack_strict_lower(matrix<double> const& correlation, size_t n, double* out);
// Each value goes to (i, j) and (j, i); with unit_diagonal every (i, i) of the block becomes 1.
size_t unpack_strict_lower(double const* in, size_t n, matrix<double>& correlation, bool unit_diagonal);

// The adds below are inline: the models' reverse passes make a few of them per call, each over a handful of
// slots, where a call (through the library's symbol table) cost more than the adds.

// Adds adjoint k into entry (row, k) of a row-major block with `columns` columns whose first slot
// is `block`, for k < columns.
inline void add_row_adjoints(vector<double> const& adjoints, size_t row, size_t columns, double* block)
{
    for (size_t k = 0; k < columns; ++k)
        block[row * columns + k] += adjoints[k];
}

// Adds adjoints[k * stride] into block[k] for k < n.
void add_strided_adjoints(double const* adjoints, size_t stride, size_t n, double* block);

// Adds g(i, j) + g(j, i) into the strictly lower triangle entry (i, j) of the leading n x n block of
// g, whose first slot is `block`: a symmetric correlation has one parameter per pair, and its
// diagonal has none.
inline void add_strict_lower_adjoints(matrix<double> const& g, size_t n, double* block)
{
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            block[i * (i - 1) / 2 + j] += g(i, j) + g(j, i);
}
}  // namespace quvira::state_parameter_blocks
