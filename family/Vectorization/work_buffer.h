#pragma once

#include <algorithm>
#include <cstddef>

#include "Core/cpu_allocator.h"
#include "Vectorization/dense_storage.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

namespace quvira
{
// Work storage of one call: on the stack up to `Inline` elements, so that the usual sizes allocate nothing,
// from cpu_allocator beyond. Zeroed, or left as it is for pieces that are written before they are read.
template <typename T, size_t Inline>
class work_buffer
{
public:
    explicit work_buffer(size_t n) : work_buffer(n, uninitialized) { std::fill_n(data_, n, T{}); }
    work_buffer(size_t n, uninitialized_t)
        : data_(n <= Inline ? inline_ : static_cast<T*>(cpu_allocator::allocate_or_throw(n * sizeof(T))))
    {
    }
    work_buffer(work_buffer const&)            = delete;
    work_buffer& operator=(work_buffer const&) = delete;
    ~work_buffer()
    {
        if (data_ != inline_)
            cpu_allocator::free(data_);
    }

    T* data(size_t first = 0) { return data_ + first; }
    // Views of consecutive pieces, for the steps that take containers.
    vector<T> vector_view(size_t first, size_t n) { return vector<T>(data_ + first, n); }
    matrix<T> matrix_view(size_t first, size_t rows, size_t columns) { return matrix<T>(data_ + first, rows, columns); }

private:
    alignas(64) T inline_[Inline];
    T* data_;
};
}  // namespace quvira
