#include <gtest/gtest.h>

#include <cmath>

#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "family/Util/expect_error.h"

namespace quvira
{
using testing::expect_error;

TEST(space_grid_layout, uniform_and_concentrated_axes)
{
    auto const uniform = space_grid::uniform(5, -1.0, 3.0);
    EXPECT_EQ(uniform.axis(), (std::vector<double>{-1.0, 0.0, 1.0, 2.0, 3.0}));

    // Dense at the center, spacing growing steadily towards both ends, the center itself a node.
    auto const  grid = space_grid::concentrated(60, -1.0, 2.0, 0.3, 0.1);
    auto const& x    = grid.axis();
    EXPECT_EQ(x.front(), -1.0);
    EXPECT_EQ(x.back(), 2.0);
    auto const centre = std::find(x.begin(), x.end(), 0.3);
    ASSERT_NE(centre, x.end());
    size_t const c = static_cast<size_t>(centre - x.begin());
    EXPECT_LT(x[c + 1] - x[c], 0.25 * 3.0 / 59);
    for (size_t j = c + 2; j < x.size(); ++j)
        EXPECT_GT(x[j] - x[j - 1], x[j - 1] - x[j - 2]) << j;
    for (size_t j = 2; j + 1 < c; ++j)
        EXPECT_GT(x[j - 1] - x[j - 2], x[j] - x[j - 1]) << j;

    expect_error([] { space_grid::uniform(1, 0.0, 1.0); }, "uniform", "2 points or more, got 1");
    expect_error([] { space_grid::uniform(4, 1.0, 1.0); }, "uniform", "lower < upper");
    expect_error([] { space_grid::concentrated(9, 0.0, 1.0, 1.5, 0.1); }, "concentrated", "center 1.5 lies outside");
    expect_error([] { space_grid::concentrated(9, 0.0, 1.0, 0.5, 0.0); }, "concentrated", "width must be positive");
}

TEST(pde_storage_layout, zero_layers_of_one_shape_and_coefficients_written_through_const)
{
    pde_storage storage(2, 3, {3, 4, 5});
    EXPECT_EQ(storage.number_of_results(), 3u);
    EXPECT_EQ(storage.result().dimensions(), (std::vector<size_t>{3, 4, 5}));
    EXPECT_EQ(storage.layer(1).size(), 60u);
    for (double v : storage.result())
        EXPECT_EQ(v, 0.0);
    storage.result()[7] = 2.0;
    EXPECT_EQ(storage.layer(1)[7], 0.0);
    expect_error([] { pde_storage(0, 1, {4}); }, "pde_storage", "one layer or more");
    expect_error([] { pde_storage(1, 2, {4}); }, "pde_storage", "number of results 2");
    expect_error([&] { storage.layer(2); }, "layer", "layer 2 past the last of 2");

    auto const                    set = std::make_shared<pde_model_coefficients>(std::vector<size_t>{3, 2}, true);
    pde_model_coefficients const& view = *set;
    view.reaction()[5]                 = -1.5;
    view.diffusion().fill(0.25);
    EXPECT_EQ(set->reaction()[5], -1.5);
    EXPECT_EQ(set->diffusion()[0], 0.25);
    EXPECT_EQ(set->convection().dimensions(), (std::vector<size_t>{3, 2}));
    EXPECT_TRUE(set->shared());
}
}  // namespace quvira
