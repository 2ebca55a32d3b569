#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "PDE/space_grid.h"
#include "Vectorization/size_check.h"
#include "Vectorization/tensor.h"

namespace quvira::pde_axes
{
// Where a PDE hook writes axis i's node values: a tensor holds either grid i's points or, with several axes, the
// whole grid (axis 0 fastest, as pde_manager's sets are), each node taking its axis-i coordinate's value.
class layout
{
public:
    layout(std::shared_ptr<space_grid const> const* grids, size_t axes) : grids_(grids), axes_(axes)
    {
        for (size_t i = 0; i < axes; ++i)
            whole_ *= grids[i]->size();
    }

    bool on_whole(tensor<double> const& values) const { return axes_ > 1 && values.size() == whole_; }

    template <typename Value>
    void write(tensor<double>& values, size_t i, bool on_whole, Value const& value) const
    {
        std::vector<double> const& x   = grids_[i]->axis();
        size_t const               n   = x.size();
        double*                    out = values.data();
        if (!on_whole)
        {
            details::check_sizes(n, values.size(), details::assignment_check_line);
            for (size_t p = 0; p < n; ++p)
                out[p] = value(x[p]);
            return;
        }
        size_t stride = 1;  // of axis i in the whole grid
        for (size_t a = 0; a < i; ++a)
            stride *= grids_[a]->size();
        for (size_t block = 0; block < whole_; block += stride * n)
            for (size_t j = 0; j < n; ++j)
                std::fill_n(out + block + j * stride, stride, value(x[j]));
    }

private:
    std::shared_ptr<space_grid const> const* grids_;
    size_t                                   axes_;
    size_t                                   whole_ = 1;
};
}  // namespace quvira::pde_axes
