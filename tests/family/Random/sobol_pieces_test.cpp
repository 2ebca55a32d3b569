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

// Over two and a half batches from a skip of 3, one call and pieces of every size, some starting and ending
// inside a coordinate or a batch, give the bits of each batch drawn alone, whichever kinds the pieces draw and
// whatever they skip between them: the bridged batch a piece reads is the one its index builds.
TEST(sobol_pieces, GiveTheBitsOfOneCall)
{
    testing::on_every_instruction_set([](vector_math::instruction_set set) {
        for (auto const& shape : shapes)
        {
            size_t const batch = shape.paths * shape.dates * shape.brownians, start = 3;
            size_t const total = 2 * batch + batch / 2, end = start + total;
            auto         fresh = [&] {
                return make_generator(shape.type, 5, shape.paths, shape.dates, shape.brownians, true);
            };
            // Each batch from a generator of its own, which builds that batch alone.
            std::vector<double> by_batch[2];
            for (size_t kind = 0; kind < 2; ++kind)
                for (size_t b = 0; b * batch < end; ++b)
                {
                    auto const values = draw(*fresh(), kind == 0 ? draw_kind::uniform : draw_kind::gaussian, batch,
                                             b * batch);
                    by_batch[kind].insert(by_batch[kind].end(), values.begin(), values.end());
                }
            std::vector<double> const one_call[2] = {draw(*fresh(), draw_kind::uniform, total, start),
                                                     draw(*fresh(), draw_kind::gaussian, total, start)};
            for (size_t kind = 0; kind < 2; ++kind)
                EXPECT_TRUE(std::equal(one_call[kind].begin(), one_call[kind].end(), by_batch[kind].begin() + start));
            for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{13}, batch - 1, batch, batch + 1})
                for (auto mode : {pattern::uniforms, pattern::gaussians, pattern::alternating_with_skips})
                {
                    SCOPED_TRACE(std::string(vector_math::to_string(set)) + " type " + std::to_string(shape.type) +
                                 " batch " + std::to_string(batch) + " piece " + std::to_string(piece) + " mode " +
                                 std::to_string(static_cast<int>(mode)));
                    auto   generator = fresh();
                    size_t position  = start;
                    generator->discard(start);
                    for (size_t k = 0; position < end; ++k)
                    {
                        bool const   gaussian = mode == pattern::gaussians ||
                                              (mode == pattern::alternating_with_skips && k % 2 == 1);
                        size_t const skip = mode == pattern::alternating_with_skips && k % 3 == 2 ? piece / 2 + 1 : 0;
                        size_t const size = std::min(piece, end - std::min(end, position + skip));
                        auto const values = draw(*generator, gaussian ? draw_kind::gaussian : draw_kind::uniform,
                                                 size, skip);
                        position += skip;
                        auto const& expected = one_call[gaussian ? 1 : 0];
                        ASSERT_TRUE(std::equal(values.begin(), values.end(),
                                               expected.begin() + static_cast<std::ptrdiff_t>(position - start)))
                            << "piece " << k << " at " << position;
                        position += size;
                    }
                }
        }
    });
}
}  // namespace
}  // namespace quvira::test
