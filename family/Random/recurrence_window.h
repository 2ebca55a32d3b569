#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>


namespace quvira::random_detail
{
// From this many outputs on a skip jumps instead of generating: a jump costs about as much as generating
// this many.
constexpr uint64_t jump_threshold = uint64_t{1} << 18;

// The words of a linear recurrence held in a circular buffer: logical word j is words[(head + j) % N].
// Two windows add word by word in logical order, whatever their heads.
template <size_t N>
struct circular_words
{
    std::array<uint32_t, N> words{};
    size_t                  head = 0;

    uint32_t&       at(size_t j) { return words[(head + j) % N]; }
    uint32_t const& at(size_t j) const { return words[(head + j) % N]; }

    void add(circular_words const& other)
    {
        // Three runs over which both buffers are contiguous.
        size_t j = 0;
        while (j < N)
        {
            size_t const a = (head + j) % N, b = (other.head + j) % N;
            size_t const run = std::min({N - j, N - a, N - b});
            for (size_t i = 0; i < run; ++i)
                words[a + i] ^= other.words[b + i];
            j += run;
        }
    }
    void clear() { words.fill(0); }

    // Logical order from word 0, as the block generators hold it.
    template <class Out>
    void copy_to(Out out) const
    {
        for (size_t j = 0; j < N; ++j)
            out[j] = at(j);
    }
};

}  // namespace quvira::random_detail
