#include "Random/gf2_polynomial.h"

#include <algorithm>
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

// Reduction modulo a monic polynomial of degree n: the modulus pre-shifted by every bit offset, so that
// clearing a coefficient is one aligned run of word xors.
class reducer
{
public:
    explicit reducer(gf2_polynomial const& modulus) : n_(modulus.degree()), width_(words_for(n_ + 1) + 1)
    {
        shifted_.assign(64 * width_, 0);
        for (size_t s = 0; s < 64; ++s)
            for (size_t i = 0; i <= n_; ++i)
                if (modulus.coefficient(i))
                    shifted_[s * width_ + (i + s) / 64] |= uint64_t{1} << ((i + s) % 64);
    }

    size_t degree() const { return n_; }

    // Reduces a polynomial of degree below 2n in place; its words then hold the remainder.
    void reduce(std::vector<uint64_t>& a) const
    {
        for (size_t i = a.size() * 64; i-- > n_;)
        {
            if (((a[i / 64] >> (i % 64)) & 1U) == 0)
                continue;
            size_t const    d = i - n_, offset = d / 64;
            uint64_t const* m = shifted_.data() + (d % 64) * width_;
            size_t const    count = std::min(width_, a.size() - offset);
            for (size_t j = 0; j < count; ++j)
                a[offset + j] ^= m[j];
        }
        a.resize(words_for(n_));
    }

private:
    size_t                n_, width_;
    std::vector<uint64_t> shifted_;
};

// The bits of a 32-bit word spread to the even positions of a 64-bit word: squaring over GF(2).
uint64_t spread(uint32_t x)
{
    uint64_t v = x;
    v          = (v | (v << 16)) & 0x0000ffff0000ffffULL;
    v          = (v | (v << 8)) & 0x00ff00ff00ff00ffULL;
    v          = (v | (v << 4)) & 0x0f0f0f0f0f0f0f0fULL;
    v          = (v | (v << 2)) & 0x3333333333333333ULL;
    v          = (v | (v << 1)) & 0x5555555555555555ULL;
    return v;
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

gf2_polynomial power_of_x_modulo(uint64_t k, gf2_polynomial const& modulus)
{
    reducer const         r(modulus);
    size_t const          n = r.degree();
    std::vector<uint64_t> a(words_for(n), 0);
    // Left to right over the bits of k; while the exponent stays below n the power is a plain monomial.
    int    bit      = 63 - std::countl_zero(k | 1);
    size_t exponent = 0;
    for (; bit >= 0; --bit)
    {
        size_t const next = 2 * exponent + ((k >> bit) & 1U);
        if (next >= n)
            break;
        exponent = next;
    }
    a[exponent / 64] = uint64_t{1} << (exponent % 64);
    if (k == 0)
        return gf2_polynomial{a};
    std::vector<uint64_t> square(2 * a.size());
    for (; bit >= 0; --bit)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            square[2 * i]     = spread(static_cast<uint32_t>(a[i]));
            square[2 * i + 1] = spread(static_cast<uint32_t>(a[i] >> 32));
        }
        square.resize(2 * a.size());
        r.reduce(square);
        a.assign(square.begin(), square.end());
        if (((k >> bit) & 1U) != 0)
        {
            // Times x: a shift by one, then x^n folded back.
            a.push_back(0);
            for (size_t i = a.size() - 1; i > 0; --i)
                a[i] = (a[i] << 1) | (a[i - 1] >> 63);
            a[0] <<= 1;
            r.reduce(a);
        }
        square.resize(2 * a.size());
    }
    return gf2_polynomial{a};
}
}  // namespace quvira::random_detail
