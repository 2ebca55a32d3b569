/*
 * Tests how states_variables lays out one contiguous buffer of doubles for several diffusions.
 * Each diffusion gets a previous block followed by a current block, each with state_size rows and
 * one column per path. Both blocks come back as non-owning matrix views into that buffer. The
 * tests also cover empty storage and the error raised for an out-of-range diffusion index.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Zivuzevad/common/states_variables.h"
#include "support/expect_error.h"

namespace quvira
{
using testing::expect_error_at;

TEST(states_variables_layout, blocks_follow_each_other_previous_before_current)
{
    // Block 0 holds 2 rows by 4 paths, 8 doubles, so its current block starts at 8 and the block
    // ends at 16. Block 1 starts its previous block at 16 and its current block at 16 + 3 * 4 =
    // 28, for 40 doubles in all.
    states_variables const states({2, 3}, 4);
    EXPECT_EQ(states.data().size(), 40u);
    // The buffer start must be aligned to 64 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(states.data().data()) % 64, 0u);
    std::pair<size_t, size_t> const expected[] = {{0, 8}, {16, 28}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(states.offsets(i), expected[i]);
        matrix<double> const previous = states.previous_states(i), current = states.current_states(i);
        EXPECT_EQ(previous.data(), states.data().data() + expected[i].first);
        EXPECT_EQ(current.data(), states.data().data() + expected[i].second);
        EXPECT_EQ(current.rows(), states.state_size(i));
        EXPECT_EQ(current.columns(), 4u);
        EXPECT_FALSE(current.owner());
        EXPECT_FALSE(previous.owner());
    }
}

TEST(states_variables_layout, views_of_one_block_share_their_values)
{
    states_variables const states({2, 3}, 4);
    matrix<double>         writer = states.current_states(1), reader = states.current_states(1);
    writer.fill(0.0);
    writer(2, 3) = 7.5;
    EXPECT_EQ(reader(2, 3), 7.5);
    // Storage is row-major: row 2 and column 3 of block 1's current states sit at 28 + 2 * 4 + 3 =
    // 39.
    EXPECT_EQ(states.data()[28 + 2 * 4 + 3], 7.5);
}

TEST(states_variables_layout, no_paths_or_no_diffusions_hold_no_storage)
{
    // With zero paths no buffer is allocated at all, so the data pointer is null.
    EXPECT_EQ(states_variables({2, 3}, 0).data().data(), nullptr);
    EXPECT_EQ(states_variables({}, 5).data().size(), 0u);
    // A diffusion with zero states takes no room: block 0 uses 2 * 5 = 20 doubles, so block 2
    // starts its previous states at 20 and its current states at 25.
    EXPECT_EQ(states_variables({2, 0, 1}, 5).offsets(2), (std::pair<size_t, size_t>{20, 25}));
}

TEST(states_variables_layout, an_index_beyond_the_diffusions_fails)
{
    states_variables const states({2, 3}, 4);
    struct
    {
        char const*           function;
        std::function<void()> call;
    } const cases[] = {
        {"previous_states", [&] { states.previous_states(2); }},
        {"current_states", [&] { states.current_states(2); }},
        {"state_size", [&] { states.state_size(2); }},
    };
    // All three accessors must report the same check site and the same message.
    for (auto const& c : cases)
        expect_error_at(c.call, {c.function, "Zivuzevad/common/states_variables", 45,
                                 "diffusion index 2 is out of range: the states hold 2 diffusions"});
}
}  // namespace quvira
