#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/instruction_sets.h"
#include "draw_helpers.h"

namespace quvira::test
{
namespace
{
struct batch_shape
{
    random_type type;
    size_t      paths, dates, brownians;

    size_t                  batch() const { return paths * dates * brownians; }
    std::shared_ptr<random> fresh() const { return make_generator(type, 5, paths, dates, brownians, true); }
};

batch_shape const shapes[] = {
    {SOBOL, 7, 5, 3},
    {SOBOL_BROWNIAN_BRIDGE, 7, 5, 3},
    {SOBOL_BROWNIAN_BRIDGE, 16, 8, 2},
    {SOBOL_BROWNIAN_BRIDGE, 1, 12, 1},
};

enum class pattern
{
    uniforms,
    gaussians,
    alternating_with_skips  // uniforms and Gaussians in turn, some pieces after a skip
};

// The first `batches` batches of one kind, each drawn by a generator of its own, which builds that batch alone.
std::vector<double> batch_by_batch(batch_shape const& shape, draw_kind kind, size_t batches)
{
    std::vector<double> values;
    for (size_t b = 0; b < batches; ++b)
    {
        auto const batch = draw(*shape.fresh(), kind, shape.batch(), b * shape.batch());
        values.insert(values.end(), batch.begin(), batch.end());
    }
    return values;
}

// Draws [start, end) in pieces of `piece` in the given pattern and holds each to the reference.
void check_pieces(batch_shape const& shape, std::vector<double> const (&reference)[2], size_t start, size_t end,
                  size_t piece, pattern mode)
{
    auto   generator = shape.fresh();
    size_t position  = start;
    generator->discard(start);
    for (size_t k = 0; position < end; ++k)
    {
        bool const   gaussian = mode == pattern::gaussians || (mode == pattern::alternating_with_skips && k % 2 == 1);
        size_t const skip     = mode == pattern::alternating_with_skips && k % 3 == 2 ? piece / 2 + 1 : 0;
        size_t const size     = std::min(piece, end - std::min(end, position + skip));
        auto const   values   = draw(*generator, gaussian ? draw_kind::gaussian : draw_kind::uniform, size, skip);
        position += skip;
        ASSERT_TRUE(std::equal(values.begin(), values.end(),
                               reference[gaussian ? 1 : 0].begin() + static_cast<std::ptrdiff_t>(position)))
            << "piece " << k << " at " << position;
        position += size;
    }
}

// Over two and a half batches from the start or from a skip of 3, one call and pieces of every size, some
// starting and ending inside a coordinate or a batch, give the bits of each batch drawn alone, whichever kinds
// the pieces draw and whatever they skip between them: the bridged batch a piece reads is the one its index
// builds.
TEST(sobol_pieces, GiveTheBitsOfOneCall)
{
    testing::on_every_instruction_set([](vector_math::instruction_set set) {
        for (auto const& shape : shapes)
        {
            size_t const              batch        = shape.batch();
            std::vector<double> const reference[2] = {batch_by_batch(shape, draw_kind::uniform, 3),
                                                      batch_by_batch(shape, draw_kind::gaussian, 3)};
            for (size_t start : {size_t{0}, size_t{3}})
            {
                size_t const total = 2 * batch + batch / 2, end = start + total;
                std::string const where = std::string(vector_math::to_string(set)) + " type " +
                                          std::to_string(shape.type) + " batch " + std::to_string(batch) +
                                          " start " + std::to_string(start);
                for (size_t kind = 0; kind < 2; ++kind)
                {
                    auto const one_call = draw(*shape.fresh(), kind == 0 ? draw_kind::uniform : draw_kind::gaussian,
                                               total, start);
                    EXPECT_TRUE(std::equal(one_call.begin(), one_call.end(), reference[kind].begin() + start))
                        << where;
                }
                for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{13}, batch - 1, batch, batch + 1})
                    for (auto mode : {pattern::uniforms, pattern::gaussians, pattern::alternating_with_skips})
                    {
                        SCOPED_TRACE(where + " piece " + std::to_string(piece) + " mode " +
                                     std::to_string(static_cast<int>(mode)));
                        check_pieces(shape, reference, start, end, piece, mode);
                    }
            }
        }
    });
}
}  // namespace
}  // namespace quvira::test
