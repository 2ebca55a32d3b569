#include "Random/gf2_modulus.h"

#include <algorithm>
#include <bit>

#include "Random/gf2_multiply.h"

namespace quvira::random_detail
{
namespace
{
size_t words_for(size_t bits) { return (bits + 63) / 64; }

bool has_carry_less_multiply() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}

// out[0, 2n) = a * b by Karatsuba down to blocks of at most 32 words; `scratch` holds 4n words.
void karatsuba(uint64_t const* a, uint64_t const* b, size_t n, uint64_t* out, uint64_t* scratch)
{
    if (n <= 32 || n % 2 != 0)
    {
        gf2_multiply_pclmul(a, b, n, out);
        return;
    }
    size_t const h = n / 2;
    karatsuba(a, b, h, out, scratch);
    karatsuba(a + h, b + h, h, out + 2 * h, scratch);
    uint64_t *sa = scratch, *sb = scratch + h, *middle = scratch + 2 * h;
    for (size_t i = 0; i < h; ++i)
    {
        sa[i] = a[i] ^ a[h + i];
        sb[i] = b[i] ^ b[h + i];
    }
    karatsuba(sa, sb, h, middle, scratch + 4 * h);
    for (size_t i = 0; i < 2 * h; ++i)
        middle[i] ^= out[i] ^ out[2 * h + i];
    for (size_t i = 0; i < 2 * h; ++i)
        out[h + i] ^= middle[i];
}

// `count` words of `source` from bit `offset` on, zeros past its end.
void take_bits(uint64_t const* source, size_t size, size_t offset, uint64_t* out, size_t count)
{
    size_t const w = offset / 64, s = offset % 64;
    for (size_t i = 0; i < count; ++i)
    {
        uint64_t const low  = w + i < size ? source[w + i] : 0;
        uint64_t const high = w + i + 1 < size ? source[w + i + 1] : 0;
        out[i]              = s == 0 ? low : (low >> s) | (high << (64 - s));
    }
}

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

struct gf2_modulus::workspace
{
    std::vector<uint64_t> high, product, scratch;
};

gf2_modulus::gf2_modulus(gf2_polynomial const& phi) : n_(phi.degree()), width_(words_for(n_ + 1) + 1)
{
    shifted_.assign(64 * width_, 0);
    for (size_t s = 0; s < 64; ++s)
        for (size_t i = 0; i <= n_; ++i)
            if (phi.coefficient(i))
                shifted_[s * width_ + (i + s) / 64] |= uint64_t{1} << ((i + s) % 64);
    if (!has_carry_less_multiply())
        return;
    // Products of a size that halves down to at most 32 words.
    size_t const words = words_for(n_ + 1);
    size_t       k     = 0;
    while ((words + (size_t{1} << k) - 1) >> k > 32)
        ++k;
    product_size_ = ((words + (size_t{1} << k) - 1) >> k) << k;
    std::vector<uint64_t> power(words_for(2 * n_ + 1), 0), quotient(words_for(n_ + 1), 0);
    power[(2 * n_) / 64] = uint64_t{1} << ((2 * n_) % 64);
    reduce_bitwise(power, &quotient);
    mu_.assign(product_size_, 0);
    phi_.assign(product_size_, 0);
    std::copy(quotient.begin(), quotient.end(), mu_.begin());
    std::copy(phi.words.begin(), phi.words.begin() + static_cast<std::ptrdiff_t>(words), phi_.begin());
}

void gf2_modulus::reduce_bitwise(std::vector<uint64_t>& a, std::vector<uint64_t>* quotient) const
{
    for (size_t i = a.size() * 64; i-- > n_;)
    {
        if (((a[i / 64] >> (i % 64)) & 1U) == 0)
            continue;
        size_t const d = i - n_, offset = d / 64;
        if (quotient != nullptr)
            (*quotient)[offset] |= uint64_t{1} << (d % 64);
        uint64_t const* m     = shifted_.data() + (d % 64) * width_;
        size_t const    count = std::min(width_, a.size() - offset);
        for (size_t j = 0; j < count; ++j)
            a[offset + j] ^= m[j];
    }
    a.resize(words_for(n_));
}

// Exact over GF(2), without a correction step: the quotient of a (degree below 2n) is
// ((a div x^n) mu) div x^n.
void gf2_modulus::reduce_barrett(std::vector<uint64_t>& a, workspace& work) const
{
    size_t const words = words_for(n_);
    std::fill(work.high.begin(), work.high.end(), 0);
    take_bits(a.data(), a.size(), n_, work.high.data(), words);
    karatsuba(work.high.data(), mu_.data(), product_size_, work.product.data(), work.scratch.data());
    std::fill(work.high.begin(), work.high.end(), 0);
    take_bits(work.product.data(), work.product.size(), n_, work.high.data(), words);
    karatsuba(work.high.data(), phi_.data(), product_size_, work.product.data(), work.scratch.data());
    a.resize(words);
    for (size_t i = 0; i < words; ++i)
        a[i] ^= work.product[i];
    if (n_ % 64 != 0)
        a.back() &= ~uint64_t{0} >> (64 - n_ % 64);
}

void gf2_modulus::reduce(std::vector<uint64_t>& a, workspace& work) const
{
    if (product_size_ != 0)
        reduce_barrett(a, work);
    else
        reduce_bitwise(a, nullptr);
}

gf2_polynomial gf2_modulus::power_of_x(uint64_t k) const
{
    std::vector<uint64_t> a(words_for(n_), 0);
    // While the exponent stays below n the power is a plain monomial.
    int    bit      = 63 - std::countl_zero(k | 1);
    size_t exponent = 0;
    for (; bit >= 0; --bit)
    {
        size_t const next = 2 * exponent + ((k >> bit) & 1U);
        if (next >= n_)
            break;
        exponent = next;
    }
    a[exponent / 64] = uint64_t{1} << (exponent % 64);
    workspace work{std::vector<uint64_t>(product_size_), std::vector<uint64_t>(2 * product_size_),
                   std::vector<uint64_t>(4 * product_size_)};
    std::vector<uint64_t> square;
    for (; bit >= 0; --bit)
    {
        square.resize(2 * a.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            square[2 * i]     = spread(static_cast<uint32_t>(a[i]));
            square[2 * i + 1] = spread(static_cast<uint32_t>(a[i] >> 32));
        }
        reduce(square, work);
        a.swap(square);
        if (((k >> bit) & 1U) != 0)
        {
            // Times x: a shift by one, then x^n folded back.
            a.push_back(0);
            for (size_t i = a.size() - 1; i > 0; --i)
                a[i] = (a[i] << 1) | (a[i - 1] >> 63);
            a[0] <<= 1;
            reduce_bitwise(a, nullptr);
        }
    }
    return gf2_polynomial{a};
}
}  // namespace quvira::random_detail
