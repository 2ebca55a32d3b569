#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Random/gf2_polynomial.h"

namespace quvira::random_detail
{
// Powers of x modulo a fixed monic polynomial phi of degree n >= 1, with what the reductions need prepared
// once: phi shifted by every bit offset (bit-serial reduction), and where the CPU multiplies carry-less,
// Barrett's constant mu = x^(2n) div phi for reductions by two Karatsuba products.
class gf2_modulus
{
public:
    explicit gf2_modulus(gf2_polynomial const& phi);

    size_t degree() const { return n_; }

    // x^k mod phi by squaring, left to right over the bits of k. Const: callers may share the object
    // between threads.
    gf2_polynomial power_of_x(uint64_t k) const;

private:
    struct workspace;

    void reduce(std::vector<uint64_t>& a, workspace& work) const;
    // Bit by bit from the top; the quotient's bits go to `quotient` when given.
    void reduce_bitwise(std::vector<uint64_t>& a, std::vector<uint64_t>* quotient) const;
    void reduce_barrett(std::vector<uint64_t>& a, workspace& work) const;

    size_t                n_, width_, product_size_ = 0;
    std::vector<uint64_t> shifted_;   // 64 rows of width_ words
    std::vector<uint64_t> mu_, phi_;  // product_size_ words each; empty without Barrett
};
}  // namespace quvira::random_detail
