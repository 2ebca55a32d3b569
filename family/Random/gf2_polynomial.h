#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quvira::random_detail
{
// A polynomial over GF(2): bit i of the words (64 per word, lowest first) is the coefficient of x^i.
struct gf2_polynomial
{
    std::vector<uint64_t> words;

    bool   coefficient(size_t i) const { return i / 64 < words.size() && ((words[i / 64] >> (i % 64)) & 1U) != 0; }
    size_t degree() const;  // of the zero polynomial: 0
};

// The minimal polynomial of a bit sequence (Berlekamp-Massey), monic, written x^L + ... : a sequence of
// 2L bits or more fixes a recurrence of order L.
gf2_polynomial minimal_polynomial(std::vector<uint8_t> const& bits);
}  // namespace quvira::random_detail
