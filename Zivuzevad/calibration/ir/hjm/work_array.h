#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

namespace quvira::hjm_kernels
{
// Work storage of one call: inline for the usual handful of factors and dates, from the heap beyond, so that
// pricing allocates nothing. Zeroed.
template <size_t Inline>
class work_array
{
public:
    explicit work_array(size_t n) : heap_(n > Inline ? n : 0), data_(n > Inline ? heap_.data() : inline_.data())
    {
        if (n <= Inline)
            std::fill_n(data_, n, 0.0);
    }
    work_array(work_array const&)            = delete;
    work_array& operator=(work_array const&) = delete;

    double*        data(size_t first = 0) { return data_ + first; }
    vector<double> vector_view(size_t first, size_t n) { return vector<double>(data_ + first, n); }
    matrix<double> matrix_view(size_t first, size_t rows, size_t columns)
    {
        return matrix<double>(data_ + first, rows, columns);
    }

private:
    std::array<double, Inline> inline_;
    std::vector<double>        heap_;
    double*                    data_;
};
// 2 KB: a decomposition of 40 dates and 3 factors with its boundary pieces fits.
using work = work_array<256>;
}  // namespace quvira::hjm_kernels
