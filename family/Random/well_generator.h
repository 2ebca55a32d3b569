#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Random/open_unit.h"
#include "Random/well_engine.h"

namespace quvira::random_detail
{
// A WELL generator run over a linear buffer that grows downwards: the state v_0 .. v_{r-1} is
// a[t] .. a[t+r-1], so that a step reads fixed offsets from t and writes a[t] and a[t-1] without a
// modulo; when t reaches 0 the state moves back to the top.
template <class Parameters>
class well_generator
{
public:
    using engine                = well_engine<Parameters>;
    static constexpr size_t r     = Parameters::r;
    static constexpr size_t block = 4096;

    explicit well_generator(uint64_t seed) : buffer_(r + block) { load(engine(seed)); }

    // Open-interval uniforms of the next `size` outputs.
    void fill(double* output, size_t size)
    {
        run(size, [&](size_t i, uint32_t z) { output[i] = open_unit_from_32(z); });
    }

    // Skips `count` outputs: long skips by the polynomial jump, short ones by generating.
    void discard(uint64_t count)
    {
        if (count >= jump_threshold)
            jump(count);
        else
            run(static_cast<size_t>(count), [](size_t, uint32_t) {});
    }

    // Always by the polynomial jump (the tests compare it with stepping).
    void jump(uint64_t count)
    {
        std::array<uint32_t, r> state;
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(t_), buffer_.begin() + static_cast<std::ptrdiff_t>(t_ + r),
                  state.begin());
        engine window(state);
        jump_window(window, count);
        load(window);
    }

private:
    template <class Sink>
    void run(size_t size, Sink sink)
    {
        size_t done = 0;
        while (done < size)
        {
            if (t_ == 0)
            {
                std::memmove(buffer_.data() + block, buffer_.data(), r * sizeof(uint32_t));
                t_ = block;
            }
            size_t const count = std::min(size - done, t_);
            uint32_t*    a     = buffer_.data();
            for (size_t i = 0; i < count; ++i)
            {
                size_t const t = t_ - i;
                auto const   z = well_step<Parameters>([a, t](size_t j) { return a[t + j]; });
                a[t]           = z.first;
                a[t - 1]       = z.second;
                sink(done + i, z.second);
            }
            t_ -= count;
            done += count;
        }
    }

    void load(engine const& window)
    {
        t_ = block;
        window.copy_to(buffer_.data() + block);
    }

    std::vector<uint32_t> buffer_;
    size_t                t_ = block;
};
}  // namespace quvira::random_detail
