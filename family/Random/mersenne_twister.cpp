#include "Random/mersenne_twister.h"

#include <algorithm>
#include <sstream>

#include "Random/open_unit.h"
#include "Random/seeding.h"

namespace quvira::random_detail
{
namespace
{
constexpr uint32_t upper = 0x80000000U, lower = 0x7fffffffU, matrix = 0x9908b0dfU;

inline uint32_t twisted(uint32_t current, uint32_t next, uint32_t distant)
{
    uint32_t const y = (current & upper) | (next & lower);
    return distant ^ (y >> 1) ^ (matrix & (0U - (y & 1U)));
}
}  // namespace

mersenne_twister::mersenne_twister(uint64_t seed)
{
    // The standard engine's text form is its 624 state words, oldest first, which are exactly a block
    // whose outputs are used up.
    std::stringstream text;
    text << make_mersenne_twister(seed);
    for (auto& word : x_)
        text >> word;
}

void mersenne_twister::twist()
{
    // x_{i+n} = x_{i+m} ^ f(x_i, x_{i+1}), in place; the three runs keep every index free of a modulo.
    for (size_t i = 0; i < n - m; ++i)
        x_[i] = twisted(x_[i], x_[i + 1], x_[i + m]);
    for (size_t i = n - m; i < n - 1; ++i)
        x_[i] = twisted(x_[i], x_[i + 1], x_[i + m - n]);
    x_[n - 1] = twisted(x_[n - 1], x_[0], x_[m - 1]);
    position_ = 0;
}

void mersenne_twister::fill(double* output, size_t size)
{
    while (size > 0)
    {
        if (position_ == n)
            twist();
        size_t const    count = std::min(size, n - position_);
        uint32_t const* x     = x_ + position_;
        for (size_t i = 0; i < count; ++i)
            output[i] = open_unit_from_32_signed(temper(x[i]));
        output += count;
        size -= count;
        position_ += count;
    }
}

void mersenne_twister::discard(uint64_t count)
{
    if (count >= jump_threshold)
    {
        jump(count);
        return;
    }
    while (count > 0)
    {
        if (position_ == n)
            twist();
        size_t const step = static_cast<size_t>(std::min<uint64_t>(count, n - position_));
        position_ += step;
        count -= step;
    }
}

void mersenne_twister::jump(uint64_t count)
{
    uint64_t const rest = n - position_;
    if (count <= rest)
    {
        position_ += static_cast<size_t>(count);
        return;
    }
    // At the end of the block x_ holds the last n words of the recurrence, oldest first.
    window w;
    std::copy(x_, x_ + n, w.words.begin());
    jump_window(w, count - rest);
    w.copy_to(x_);
    position_ = n;
}

mersenne_twister::window mersenne_twister::window::reference()
{
    mersenne_twister engine(5489);
    window           w;
    std::copy(engine.x_, engine.x_ + n, w.words.begin());
    return w;
}

void mersenne_twister::window::step()
{
    uint32_t& oldest = at(0);
    oldest           = twisted(oldest, at(1), at(m));
    head             = (head + 1) % n;
}
}  // namespace quvira::random_detail
