#pragma once

#include <cstddef>
#include <vector>

namespace quvira::random_detail
{
// Brownian bridge over the unit grid t_s = s + 1, s = 0 .. steps-1, starting from W(0) = 0. The first
// normal fixes the last point, each further one the midpoint (by index) of the widest gap still open,
// so the coarse shape of the path comes from the first normals. The output is the increments
// W(t_s) - W(t_{s-1}), which are independent standard normals.
class brownian_bridge
{
public:
    explicit brownian_bridge(size_t steps);

    size_t steps() const { return point_.size(); }

    // `normals` and `increments` hold `steps()` values each and may not overlap.
    void increments(double const* normals, double* increments) const;

    // `count` paths at once, each value of one path `stride` apart from the next: normal j of path p at
    // normals[j * stride + p], increment s at increments[s * stride + p]. `path` is scratch space of
    // steps() * count doubles. `normals` may be `increments`: every normal is read before the first
    // increment is written.
    void increments(double const* normals, double* increments, size_t stride, size_t count, double* path) const;

private:
    // Construction step i sets point_[i] from its neighbours left_[i] - 1 (none when left_[i] is 0)
    // and right_[i].
    std::vector<size_t> point_, left_, right_;
    std::vector<double> left_weight_, right_weight_, deviation_;
};
}  // namespace quvira::random_detail
