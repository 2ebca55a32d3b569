#include "Random/gf2_polynomial.h"

#include <bit>

namespace quvira::random_detail
{
namespace
{
size_t words_for(size_t bits) { return (bits + 63) / 64; }

// target ^= source * x^shift, for as many words of target as there are.
void add_shifted(std::vector<uint64_t>& target, std::vector<uint64_t> const& source, size_t shift)
{
    size_t const word = shift / 64, bit = shift % 64;
    for (size_t i = 0; i < source.size() && i + word < target.size(); ++i)
    {
        target[i + word] ^= source[i] << bit;
        if (bit != 0 && i + word + 1 < target.size())
            target[i + word + 1] ^= source[i] >> (64 - bit);
    }
}

}  // namespace

size_t gf2_polynomial::degree() const
{
    for (size_t i = words.size(); i-- > 0;)
        if (words[i] != 0)
            return i * 64 + 63 - static_cast<size_t>(std::countl_zero(words[i]));
    return 0;
}

gf2_polynomial minimal_polynomial(std::vector<uint8_t> const& bits)
{
    // Berlekamp-Massey with the connection polynomials C and B as bit vectors; the discrepancy is a dot
    // product of C with the sequence read backwards, kept as a reversed bit vector.
    size_t const          n = bits.size();
    std::vector<uint64_t> reversed(words_for(n) + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (bits[i] != 0)
            reversed[(n - 1 - i) / 64] |= uint64_t{1} << ((n - 1 - i) % 64);
    auto window = [&](size_t bit) {  // 64 bits of `reversed` from position `bit`
        size_t const w = bit / 64, s = bit % 64;
        uint64_t     v = reversed[w] >> s;
        if (s != 0 && w + 1 < reversed.size())
            v |= reversed[w + 1] << (64 - s);
        return v;
    };
    size_t const          size = words_for(n + 1) + 1;
    std::vector<uint64_t> c(size, 0), b(size, 0), t;
    c[0] = b[0] = 1;
    size_t length = 0, m = 1;
    for (size_t i = 0; i < n; ++i)
    {
        // d = sum_{j=0..L} C_j s_{i-j}; s_{i-j} sits at reversed position n-1-i+j.
        uint64_t parity = 0;
        for (size_t w = 0; w * 64 <= length; ++w)
        {
            uint64_t word = c[w];
            if ((w + 1) * 64 > length + 1)
                word &= ~uint64_t{0} >> (63 - (length % 64));
            parity ^= word & window(n - 1 - i + 64 * w);
        }
        if ((std::popcount(parity) & 1) == 0)
        {
            ++m;
            continue;
        }
        if (2 * length <= i)
        {
            t = c;
            add_shifted(c, b, m);
            length = i + 1 - length;
            b      = std::move(t);
            m      = 1;
        }
        else
        {
            add_shifted(c, b, m);
            ++m;
        }
    }
    // The characteristic polynomial is C reversed: x^L C(1/x).
    gf2_polynomial result{std::vector<uint64_t>(words_for(length + 1), 0)};
    for (size_t j = 0; j <= length; ++j)
        if (((c[j / 64] >> (j % 64)) & 1U) != 0)
            result.words[(length - j) / 64] |= uint64_t{1} << ((length - j) % 64);
    return result;
}

}  // namespace quvira::random_detail
