#include "Zivuzevad/parameters/state_parameter_blocks.h"

#include <algorithm>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira::state_parameter_blocks
{
void check_count(char const* function, char const* file, int line, size_t expected, size_t count)
{
    if (count == expected)
        return;
    details::check_fail(function, file, line,
                        make_check_message("Expected offset == state_parameters_size() to be true, but got false.  ",
                                           "expect size parameter ", expected, " while provided ", count));
}

size_t pack(matrix<double> const& values, double* out)
{
    std::copy_n(values.data(), values.size(), out);
    return values.size();
}

size_t pack(std::vector<double> const& values, double* out)
{
    std::copy(values.begin(), values.end(), out);
    return values.size();
}

size_t unpack(double const* in, matrix<double>& values)
{
    std::copy_n(in, values.size(), values.data());
    return values.size();
}

size_t unpack(double const* in, std::vector<double>& values)
{
    std::copy_n(in, values.size(), values.begin());
    return values.size();
}

size_t pack_strict_lower(matrix<double> const& correlation, size_t n, double* out)
{
    size_t count = 0;
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            out[count++] = correlation(i, j);
    return count;
}

size_t unpack_strict_lower(double const* in, size_t n, matrix<double>& correlation, bool unit_diagonal)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < i; ++j)
        {
            correlation(i, j) = in[count];
            correlation(j, i) = in[count];
            ++count;
        }
        if (unit_diagonal)
            correlation(i, i) = 1.0;
    }
    return count;
}

void add_strided_adjoints(double const* adjoints, size_t stride, size_t n, double* block)
{
    for (size_t k = 0; k < n; ++k)
        block[k] += adjoints[k * stride];
}
}  // namespace quvira::state_parameter_blocks
