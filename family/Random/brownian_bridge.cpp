#include "Random/brownian_bridge.h"

#include <cmath>

namespace quvira::random_detail
{
brownian_bridge::brownian_bridge(size_t steps)
    : point_(steps), left_(steps), right_(steps), left_weight_(steps), right_weight_(steps), deviation_(steps)
{
    if (steps == 0)
        return;
    auto time = [](size_t index) { return static_cast<double>(index + 1); };

    std::vector<bool> filled(steps, false);
    filled[steps - 1] = true;
    point_[0]         = steps - 1;
    deviation_[0]     = std::sqrt(time(steps - 1));

    size_t open = 0;  // first index of the gap to fill next
    for (size_t i = 1; i < steps; ++i)
    {
        while (filled[open])
            open = open + 1 < steps ? open + 1 : 0;
        size_t right = open;
        while (!filled[right])
            ++right;
        size_t const middle = open + (right - 1 - open) / 2;
        filled[middle]      = true;

        double const t_left = open == 0 ? 0.0 : time(open - 1);
        double const t_mid = time(middle), t_right = time(right);
        point_[i]        = middle;
        left_[i]         = open;
        right_[i]        = right;
        left_weight_[i]  = (t_right - t_mid) / (t_right - t_left);
        right_weight_[i] = (t_mid - t_left) / (t_right - t_left);
        deviation_[i]    = std::sqrt((t_mid - t_left) * (t_right - t_mid) / (t_right - t_left));

        open = right + 1;
        if (open >= steps)
            open = 0;
    }
}

void brownian_bridge::increments(double const* normals, double* increments) const
{
    size_t const n = steps();
    if (n == 0)
        return;
    // The path is built in the output buffer, then differenced from the back.
    double* path    = increments;
    path[point_[0]] = deviation_[0] * normals[0];
    for (size_t i = 1; i < n; ++i)
    {
        double const left = left_[i] == 0 ? 0.0 : path[left_[i] - 1];
        path[point_[i]]   = left_weight_[i] * left + right_weight_[i] * path[right_[i]] + deviation_[i] * normals[i];
    }
    for (size_t s = n - 1; s > 0; --s)
        increments[s] = path[s] - path[s - 1];
}

void brownian_bridge::increments(double const* normals, double* increments, size_t stride, size_t count,
                                 double* path) const
{
    size_t const n = steps();
    if (n == 0)
        return;
    auto row = [&](size_t s) { return path + s * count; };
    {
        double* target = row(point_[0]);
        for (size_t p = 0; p < count; ++p)
            target[p] = deviation_[0] * normals[p];
    }
    // The same operations, in the same order, as the one-path form, so both give the same bits.
    for (size_t i = 1; i < n; ++i)
    {
        double const* right  = row(right_[i]);
        double const* normal = normals + i * stride;
        double*       target = row(point_[i]);
        double const  lw = left_weight_[i], rw = right_weight_[i], dev = deviation_[i];
        if (left_[i] == 0)
            for (size_t p = 0; p < count; ++p)
                target[p] = lw * 0.0 + rw * right[p] + dev * normal[p];
        else
        {
            double const* left = row(left_[i] - 1);
            for (size_t p = 0; p < count; ++p)
                target[p] = lw * left[p] + rw * right[p] + dev * normal[p];
        }
    }
    for (size_t p = 0; p < count; ++p)
        increments[p] = path[p];
    for (size_t s = 1; s < n; ++s)
        for (size_t p = 0; p < count; ++p)
            increments[s * stride + p] = row(s)[p] - row(s - 1)[p];
}
}  // namespace quvira::random_detail
