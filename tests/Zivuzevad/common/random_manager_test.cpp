/*
 * Checks where random_manager puts its Gaussian draws and how correlate turns a step's block of
 * D·B·P draws into correlated normals. Types that draw a whole batch up front keep all D blocks of
 * B·P values in the buffer. Per-step types draw each step's block anew. Every expected value is a
 * slice of the generator's own stream, so batch offsets and step blocks are checked exactly. Later
 * tests cover orthogonalisation, independence from the order of correlate calls, and the messages
 * for bad settings and arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Random/random.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/random_manager.h"
#include "Zivuzevad/record_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
using testing::expect_error_at;

namespace
{
// Uses the same type for the main generator and the settings' generator, with use_shift on and the
// CPU device.
std::shared_ptr<random_config const> config(random_type type, size_t paths, size_t dates, size_t brownians,
                                            size_t batch = 0, bool orthogonal = false)
{
    return std::make_shared<random_config const>(type, 20251216, paths, dates, brownians, batch, true, orthogonal,
                                                  type, CPU);
}

// The first `count` Gaussians of the configured generator's stream, batch 0.
std::vector<double> stream(std::shared_ptr<random_config const> const& c, size_t count)
{
    // Rebuilds the settings with batch index 0 and full_skip off, giving the start of the stream;
    // tests find batch k by offsetting into this reference.
    auto const          settings = std::make_shared<random_settings const>(
        c->settings()->seed(), c->settings()->number_of_paths_per_batch(), c->settings()->number_of_simulation_dates(),
        c->settings()->number_of_brownians(), 0, false, c->main_generator_type(), c->settings()->use_shift());
    std::vector<double> out(count);
    random::random_generator_factory(c->main_generator_type(), settings)->gaussians(out.data(), count, 0);
    return out;
}

matrix<double> identity(size_t n)
{
    matrix<double> m(n, n);
    for (size_t i = 0; i < n; ++i)
        m(i, i) = 1.0;
    return m;
}

// Flattens in storage order, which the tests compare directly against contiguous slices of the
// stream.
std::vector<double> values(matrix<double> const& m)
{
    return std::vector<double>(m.begin(), m.end());
}
}  // namespace

// P = 4, B = 2, D = 3: value (s, b, p) at 8s + 4b + p; correlate(2, L) reads block 2 and writes block 0.
TEST(random_manager_layout, up_front_blocks_and_their_correlation)
{
    // With 4 paths, 3 dates and 2 Brownians the up-front buffer holds 3 blocks of 8: block s
    // starts at 8s.
    auto const           c = config(SOBOL_BROWNIAN_BRIDGE, 4, 3, 2);
    random_manager const manager(c);
    ASSERT_TRUE(manager.upfront());
    ASSERT_EQ(manager.size(), 24u);
    std::vector<double> const drawn(manager.buffer(), manager.buffer() + 24);
    EXPECT_EQ(drawn, stream(c, 24));

    matrix<double> const L{{1.0, 0.0}, {0.6, 0.8}};
    // Reads block 2 (drawn[16..23]) and writes into block 0, so row 1 at path p is 0.6·drawn[16+p]
    // + 0.8·drawn[20+p]. The result views the buffer and does not own it.
    matrix<double> const z = manager.correlate(2, L);
    EXPECT_EQ(z.data(), manager.buffer());
    EXPECT_EQ(z.rows(), 2u);
    EXPECT_EQ(z.columns(), 4u);
    EXPECT_FALSE(z.owner());
    for (size_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(z(0, p), drawn[16 + p]);
        EXPECT_DOUBLE_EQ(z(1, p), 0.6 * drawn[16 + p] + 0.8 * drawn[20 + p]);
    }
    // Blocks 1 and 2 stay raw after the write into block 0, so later steps still correlate the
    // original draws.
    EXPECT_EQ(std::vector<double>(manager.buffer() + 8, manager.buffer() + 24),
              std::vector<double>(drawn.begin() + 8, drawn.end()));
    EXPECT_EQ(values(manager.correlate(1, identity(2))), std::vector<double>(drawn.begin() + 8, drawn.begin() + 16));
}

TEST(random_manager_layout, per_step_draws_afresh_into_the_second_half)
{
    // Only 2 blocks of 8 are kept per step, and the returned view starts at offset B·P = 8.
    auto const           c = config(MERSENNE_TWISTER, 4, 3, 2);
    random_manager const manager(c);
    ASSERT_FALSE(manager.upfront());
    ASSERT_EQ(manager.size(), 16u);
    std::vector<double> const expected = stream(c, 16);
    matrix<double> const      L{{1.0, 0.0}, {0.6, 0.8}};
    // Step 1 of a per-step type takes the stream's first block (expected[0..7]), not its second.
    matrix<double> const      first = manager.correlate(1, L);
    EXPECT_EQ(first.data(), manager.buffer() + 8);
    for (size_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(first(0, p), expected[p]);
        EXPECT_DOUBLE_EQ(first(1, p), 0.6 * expected[p] + 0.8 * expected[4 + p]);
    }
    // Uncorrelated factors come out as drawn; step 2 draws the next block.
    EXPECT_EQ(values(manager.correlate(2, identity(2))), std::vector<double>(expected.begin() + 8, expected.end()));
}

// Every row ends centred, with sum of squares P, orthogonal to every other row.
TEST(random_manager_layout, orthogonalised_rows)
{
    // Six rows of 16 paths, one per date and Brownian. Each row must sum to 0 with squares summing
    // to exactly 16, so orthogonalisation needs more paths than rows.
    size_t const         P = 16, rows = 3 * 2;
    random_manager const manager(config(SOBOL_BROWNIAN_BRIDGE, P, 3, 2, 0, true));
    double const*        x = manager.buffer();
    for (size_t r = 0; r < rows; ++r)
    {
        double sum = 0, squares = 0;
        for (size_t p = 0; p < P; ++p)
        {
            sum += x[r * P + p];
            squares += x[r * P + p] * x[r * P + p];
        }
        EXPECT_NEAR(sum, 0.0, 1e-12) << "row " << r;
        EXPECT_NEAR(squares, double(P), 1e-12) << "row " << r;
        for (size_t j = 0; j < r; ++j)
        {
            double product = 0;
            for (size_t p = 0; p < P; ++p)
                product += x[r * P + p] * x[j * P + p];
            EXPECT_NEAR(product, 0.0, 1e-12) << "rows " << r << ", " << j;
        }
    }
}

// The bridge's batch k, drawn up front, is the k-th slice of its stream; plain Sobol, drawn step by step,
// gives the same slice's block of each step.
TEST(random_manager_batches, quasi_random_batch_k_is_the_kth_slice_of_one_stream)
{
    // One batch is 5·2·8 = 80 draws; one step's block is 2·8 = 16.
    size_t const size = 5 * 2 * 8, block = 2 * 8;
    for (random_type type : {SOBOL, SOBOL_BROWNIAN_BRIDGE})
    {
        std::vector<double> const whole = stream(config(type, 8, 5, 2), 3 * size);
        for (size_t k : {1u, 2u})
        {
            random_manager const manager(config(type, 8, 5, 2, k));
            // Only the up-front type checks the whole buffer: batch k must be draws [80k, 80k +
            // 80) of the single stream.
            if (manager.upfront())
            {
                EXPECT_EQ(std::vector<double>(manager.buffer(), manager.buffer() + size),
                          std::vector<double>(whole.begin() + k * size, whole.begin() + (k + 1) * size))
                    << "type " << type << " batch " << k;
            }
            // For both types, step s of batch k is the block at 80k + 16s. Steps start at 1, so
            // block 0 of a batch is never returned here.
            for (size_t s = 1; s < 5; ++s)
                EXPECT_EQ(values(manager.correlate(s, identity(2))),
                          std::vector<double>(whole.begin() + k * size + s * block, whole.begin() + k * size + (s + 1) * block))
                    << "type " << type << " batch " << k << " step " << s;
        }
    }
}

// Per step, batch 1 starts one whole batch (D·B·P draws) into the stream: its step s draws block
// D + s - 1 of the pseudo-random stream, and no normal appears in two batches.
TEST(random_manager_batches, per_step_batches_never_share_draws)
{
    // One batch is 4·2·8 = 64 draws. Batch 1's step 1 must be whole[64..79], block D + s − 1 = 4
    // of the stream.
    size_t const D = 4, B = 2, P = 8;
    for (random_type type : {WELL_19937, WELL_44497, MERSENNE_TWISTER})
    {
        random_manager const      first(config(type, P, D, B, 0)), second(config(type, P, D, B, 1));
        std::vector<double> const whole = stream(config(type, P, D, B), 2 * D * B * P);
        std::set<double>          seen;
        for (size_t s = 1; s < D; ++s)
        {
            std::vector<double> const block = values(second.correlate(s, identity(B)));
            EXPECT_EQ(block, std::vector<double>(whole.begin() + (D + s - 1) * B * P, whole.begin() + (D + s) * B * P))
                << "type " << type << " step " << s;
            seen.insert(block.begin(), block.end());
        }
        // Exact double equality in the set shows no normal from batch 0's steps reappears in batch
        // 1.
        for (size_t s0 = 1; s0 < D; ++s0)
            for (double v : values(first.correlate(s0, identity(B))))
                EXPECT_EQ(seen.count(v), 0u);
    }
}

// A step's normals depend on the settings, the batch and the step alone: every type, in any order of the
// steps and again after later ones, gives the bits of its stream's block (block s of the batch for Sobol,
// where the up-front batch holds it; block s - 1 for the pseudo-random types), correlated or not.
TEST(random_manager_batches, a_step_draws_the_same_bits_in_any_order)
{
    size_t const         D = 5, B = 2, P = 12;
    // Lower-triangular with unit-norm rows (0.09 + 0.91 = 1), giving a correlation of −0.3 between
    // the two Brownians.
    matrix<double> const L{{1.0, 0.0}, {-0.3, std::sqrt(0.91)}};
    struct
    {
        random_type type;
        bool        orthogonal;
    } const cases[] = {{SOBOL, false},      {SOBOL, true},      {SOBOL_BROWNIAN_BRIDGE, false},
                       {WELL_19937, false}, {WELL_44497, false}, {MERSENNE_TWISTER, false}};
    for (auto const& c : cases)
        for (size_t batch : {0u, 3u})
        {
            SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.orthogonal ? " orthogonal" : "") << " batch " << batch);
            auto const                       settings = config(c.type, P, D, B, batch, c.orthogonal);
            random_manager const             in_order(settings);
            std::vector<std::vector<double>> drawn, correlated;
            for (size_t s = 1; s < D; ++s)
            {
                drawn.push_back(values(in_order.correlate(s, identity(B))));
                correlated.push_back(values(in_order.correlate(s, L)));
            }
            // Orthogonalised draws are changed from the raw stream, so only the order check below
            // applies to them.
            if (!c.orthogonal)
            {
                std::vector<double> const whole = stream(settings, (batch + 1) * D * B * P);
                // Adds one block where random::generate_upfront_onley holds for the type. With
                // batch 3 and D = 5, step 1 is block 16 there and block 15 otherwise, each 24
                // draws long.
                size_t const first = batch * D + (random::generate_upfront_onley(c.type) ? 1 : 0);
                for (size_t s = 1; s < D; ++s)
                    EXPECT_EQ(drawn[s - 1], std::vector<double>(whole.begin() + (first + s - 1) * B * P,
                                                                whole.begin() + (first + s) * B * P))
                        << "step " << s;
            }
            // A fresh manager asks for steps out of order, repeats 2, and returns to 4 and 1 after
            // later steps. Each result must equal the in-order one, so correlate cannot depend on
            // what earlier calls left in the buffer.
            random_manager const shuffled(settings);
            for (size_t s : {4u, 2u, 2u, 1u, 3u, 4u, 1u})
                EXPECT_EQ(values(shuffled.correlate(s, L)), correlated[s - 1]) << "step " << s;
        }
}

TEST(random_manager_checks, bad_settings_and_arguments_fail_with_a_message)
{
    char const* const file = "Zivuzevad/common/random_manager";
    auto const        empty_settings =
        random_config::read_from_json(test::write_text("empty_settings.json", R"({"root": {"Class": "empty"}})"));
    random_manager const up_front(config(SOBOL_BROWNIAN_BRIDGE, 4, 3, 2)), per_step(config(MERSENNE_TWISTER, 4, 3, 2));
    // Used as a batch index whose product with one draw still fits, but whose end does not.
    size_t const         most = SIZE_MAX;
    matrix<double>       with_nan = identity(2);
    with_nan(1, 0)               = std::nan("");
    struct
    {
        std::function<void()> call;
        char const*           function;
        int                   line;
        // Only a fragment of each message is checked, so one case can pin the whole text and its
        // neighbours just the part that differs.
        char const*           message;
    } const cases[] = {
        {[] { random_manager(nullptr); }, "random_manager", 28, "null random configuration"},
        {[&] { random_manager{empty_settings}; }, "random_manager", 30, "has no settings"},
        {[] { random_manager(config(static_cast<random_type>(7), 4, 3, 2)); }, "random_manager", 92,
         "random type 7 can neither draw a batch up front nor draw per step"},
        {[] { random_manager(config(SOBOL, 4, 2, 2, 0, true)); }, "random_manager", 112,
         "orthogonalisation needs more paths than rows: 4 rows (dates x brownians) of 4 paths"},
        // No path, Brownian motion or date: refused alike whether the type draws up front or per step.
        {[] { random_manager(config(MERSENNE_TWISTER, 0, 3, 2)); }, "random_manager", 99,
         "at least one path, one Brownian motion and one date, not 0 paths, 2 Brownian motions and 3 dates"},
        {[] { random_manager(config(WELL_19937, 4, 3, 0)); }, "random_manager", 99, "not 4 paths, 0 Brownian motions"},
        {[] { random_manager(config(WELL_44497, 4, 0, 2)); }, "random_manager", 99, "2 Brownian motions and 0 dates"},
        {[] { random_manager(config(SOBOL, 0, 3, 2)); }, "random_manager", 99, "not 0 paths"},
        // Sizes whose products pass 2^64 draws.
        {[] { random_manager(config(MERSENNE_TWISTER, size_t{1} << 40, 3, size_t{1} << 30)); }, "random_manager", 40,
         "Brownian motions x paths: 1073741824 x 1099511627776 exceeds 2^64 draws"},
        {[] { random_manager(config(SOBOL, size_t{1} << 32, size_t{1} << 20, size_t{1} << 16)); }, "random_manager", 40,
         "dates x Brownian motions x paths: 1048576 x 281474976710656 exceeds"},
        {[] { random_manager(config(MERSENNE_TWISTER, 4, 3, 2, size_t{1} << 62)); }, "random_manager", 40,
         "batch index x draws per batch: 4611686018427387904 x 24 exceeds"},
        {[&] { random_manager(config(MERSENNE_TWISTER, 1, 1, 1, most)); }, "random_manager", 107,
         "batch 18446744073709551615 of 1 draws ends beyond 2^64 draws"},
        {[&] { up_front.correlate(1, identity(3)); }, "correlate", 189, "the factor is 3 x 3 for 2 brownians"},
        {[&] { up_front.correlate(1, matrix<double>(2, 3)); }, "correlate", 189, "the factor is 2 x 3 for 2"},
        {[&] { per_step.correlate(1, with_nan); }, "correlate", 192, "the factor's entry (1, 0) is nan, not a finite"},
        {[&] { up_front.correlate(0, identity(2)); }, "correlate", 194, "step 0 is outside 1 .. 3 - 1"},
        {[&] { up_front.correlate(3, identity(2)); }, "correlate", 194, "step 3 is outside"},
        {[&] { per_step.correlate(0, identity(2)); }, "correlate", 194, "step 0 is outside 1 .. 3 - 1"},
        {[&] { per_step.correlate(3, identity(2)); }, "correlate", 194, "step 3 is outside"},
    };
    // Each failure must come from the named function at the given line of random_manager.
    // 2^30·2^40 and 2^20·2^48 pass 2^64 draws, as does batch 2^62 times 24 draws. Valid steps are
    // 1..D−1, here 1..2, for both kinds, and the factor must be B × B.
    for (auto const& c : cases)
        expect_error_at(c.call, {c.function, file, c.line, c.message});
}
}  // namespace quvira
