#pragma once

#include <utility>

#include "Random/normal_distribution.h"
#include "Random/random.h"

namespace quvira::random_detail
{
// A generator over a 32-bit engine: one engine output per draw, so discarding k draws advances the
// engine by k outputs. The engine gives `fill(double*, size)` (open-interval uniforms) and
// `discard(count)`.
template <class Engine>
class pseudo_random final : public random
{
public:
    // By rvalue reference: the engines are 64-byte aligned, and GCC notes a changed ABI for passing such values.
    explicit pseudo_random(Engine&& engine) : engine_(std::move(engine)) {}

    void uniforms(double* output, size_t size, size_t discard_count) override
    {
        check_output(output, size, "uniforms");
        engine_.discard(discard_count);
        engine_.fill(output, size);
    }

    void discard(size_t discard_count) override { engine_.discard(discard_count); }

    void gaussians(double* output, size_t size, size_t discard_count) override
    {
        check_output(output, size, "gaussians");
        engine_.discard(discard_count);
        engine_.fill(output, size);
        inverse_normal_cdf(output, size);
    }

private:
    Engine engine_;
};
}  // namespace quvira::random_detail
