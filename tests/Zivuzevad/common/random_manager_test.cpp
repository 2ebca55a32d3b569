#include <gtest/gtest.h>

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
std::shared_ptr<random_config const> config(random_type type, size_t paths, size_t dates, size_t brownians,
                                            size_t batch = 0, bool orthogonal = false)
{
    return std::make_shared<random_config const>(type, 20251216, paths, dates, brownians, batch, true, orthogonal,
                                                  type, CPU);
}

// The first `count` Gaussians of the configured generator's stream, batch 0.
std::vector<double> stream(std::shared_ptr<random_config const> const& c, size_t count)
{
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

std::vector<double> values(matrix<double> const& m)
{
    return std::vector<double>(m.begin(), m.end());
}
}  // namespace

// P = 4, B = 2, D = 3: value (s, b, p) at 8s + 4b + p; correlate(2, L) reads block 2 and writes block 0.
TEST(random_manager_layout, up_front_blocks_and_their_correlation)
{
    auto const           c = config(SOBOL, 4, 3, 2);
    random_manager const manager(c);
    ASSERT_TRUE(manager.upfront());
    ASSERT_EQ(manager.size(), 24u);
    std::vector<double> const drawn(manager.buffer(), manager.buffer() + 24);
    EXPECT_EQ(drawn, stream(c, 24));

    matrix<double> const L{{1.0, 0.0}, {0.6, 0.8}};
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
    EXPECT_EQ(std::vector<double>(manager.buffer() + 8, manager.buffer() + 24),
              std::vector<double>(drawn.begin() + 8, drawn.end()));
    EXPECT_EQ(values(manager.correlate(1, identity(2))), std::vector<double>(drawn.begin() + 8, drawn.begin() + 16));
}

TEST(random_manager_layout, per_step_draws_afresh_into_the_second_half)
{
    auto const           c = config(MERSENNE_TWISTER, 4, 3, 2);
    random_manager const manager(c);
    ASSERT_FALSE(manager.upfront());
    ASSERT_EQ(manager.size(), 16u);
    std::vector<double> const expected = stream(c, 16);
    matrix<double> const      L{{1.0, 0.0}, {0.6, 0.8}};
    matrix<double> const      first = manager.correlate(1, L);
    EXPECT_EQ(first.data(), manager.buffer() + 8);
    for (size_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(first(0, p), expected[p]);
        EXPECT_DOUBLE_EQ(first(1, p), 0.6 * expected[p] + 0.8 * expected[4 + p]);
    }
    // Uncorrelated factors come out as drawn.
    EXPECT_EQ(values(manager.correlate(1, identity(2))), std::vector<double>(expected.begin() + 8, expected.end()));
}

// Every row ends centred, with sum of squares P, orthogonal to every other row.
TEST(random_manager_layout, orthogonalised_rows)
{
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

TEST(random_manager_batches, up_front_batch_k_is_the_kth_slice_of_one_stream)
{
    size_t const size = 5 * 2 * 8;
    for (random_type type : {SOBOL, SOBOL_BROWNIAN_BRIDGE})
    {
        std::vector<double> const whole = stream(config(type, 8, 5, 2), 3 * size);
        for (size_t k : {1u, 2u})
        {
            random_manager const manager(config(type, 8, 5, 2, k));
            EXPECT_EQ(std::vector<double>(manager.buffer(), manager.buffer() + size),
                      std::vector<double>(whole.begin() + k * size, whole.begin() + (k + 1) * size))
                << "type " << type << " batch " << k;
        }
    }
}

// Per step, batch 1 starts one whole batch (D·B·P draws) into the stream: its steps are the calls D + 1,
// D + 2, ... of batch 0 running on, and no block of normals appears in two batches.
TEST(random_manager_batches, per_step_batches_never_share_draws)
{
    size_t const D = 4, B = 2, P = 8;
    for (random_type type : {WELL_19937, WELL_44497, MERSENNE_TWISTER})
    {
        random_manager const first(config(type, P, D, B, 0)), second(config(type, P, D, B, 1));
        std::vector<std::vector<double>> run_on;
        for (size_t call = 1; call < 2 * D; ++call)
            run_on.push_back(values(first.correlate(1, identity(B))));
        std::set<double> seen;
        for (size_t s = 1; s < D; ++s)
        {
            std::vector<double> const block = values(second.correlate(s, identity(B)));
            EXPECT_EQ(block, run_on[D + s - 1]) << "type " << type << " step " << s;
            for (size_t s0 = 1; s0 < D; ++s0)
                EXPECT_NE(block, run_on[s0 - 1]);
            seen.insert(block.begin(), block.end());
        }
        for (size_t s0 = 1; s0 < D; ++s0)
            for (double v : run_on[s0 - 1])
                EXPECT_EQ(seen.count(v), 0u);
    }
}

TEST(random_manager_checks, bad_settings_and_arguments_fail_with_a_message)
{
    char const* const file = "Zivuzevad/common/random_manager";
    auto const        empty_settings =
        random_config::read_from_json(test::write_text("empty_settings.json", R"({"root": {"Class": "empty"}})"));
    random_manager const up_front(config(SOBOL, 4, 3, 2));
    struct
    {
        std::function<void()> call;
        char const*           function;
        int                   line;
        char const*           message;
    } const cases[] = {
        {[] { random_manager(nullptr); }, "random_manager", 26, "null random configuration"},
        {[&] { random_manager{empty_settings}; }, "random_manager", 28, "has no settings"},
        {[] { random_manager(config(static_cast<random_type>(7), 4, 3, 2)); }, "random_manager", 79,
         "random type 7 can neither draw a batch up front nor draw per step"},
        {[] { random_manager(config(SOBOL, 4, 2, 2, 0, true)); }, "random_manager", 87,
         "orthogonalisation needs more paths than rows: 4 rows (dates x brownians) of 4 paths"},
        {[&] { up_front.correlate(1, identity(3)); }, "correlate", 146, "the factor is 3 x 3 for 2 brownians"},
        {[&] { up_front.correlate(1, matrix<double>(2, 3)); }, "correlate", 146, "the factor is 2 x 3 for 2"},
        {[&] { up_front.correlate(0, identity(2)); }, "correlate", 156, "step 0 is outside 1 .. 3 - 1"},
        {[&] { up_front.correlate(3, identity(2)); }, "correlate", 156, "step 3 is outside"},
    };
    for (auto const& c : cases)
        expect_error_at(c.call, {c.function, file, c.line, c.message});
}
}  // namespace quvira
