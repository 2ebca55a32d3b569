#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Util/day_count_convention.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "cheyette_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
using hjm_test::valuation;

double const nan = std::numeric_limits<double>::quiet_NaN();
double const inf = std::numeric_limits<double>::infinity();

// The lognormal and Cheyette models refuse what the HJM model refuses: values that are not numbers,
// and a correlation that is none. The Cheyette model checks again at every fill(), after a
// calibration has written new values.
TEST(model_value_checks, lognormal_and_cheyette_refuse_what_the_hjm_model_refuses)
{
    char const* lognormal = "Zivuzevad/models/model_lognormal";
    char const* cheyette  = "Zivuzevad/models/model_cheyette";
    auto const  dates     = hjm_test::dates({0, 1, 2});
    auto const  with      = [&](matrix<double> volatilities, matrix<double> correlation) {
        return [=] {
            std::vector<datetime> const volatility_dates{valuation, valuation + 365.0};
            parameter_lognormal const   p(volatilities, correlation,
                                          {volatility_dates.begin(), volatility_dates.begin() + volatilities.rows()},
                                          std::make_shared<day_count_convention const>());
            model_lognormal(p, valuation, dates);
        };
    };
    matrix<double> indefinite(3, 3, -0.6), outside{{1.0, 1.5}, {1.5, 1.0}};
    for (size_t i = 0; i < 3; ++i)
        indefinite(i, i) = 1.0;
    // Cheyette skews {0.5, skew at year 1} and a long-term level; `after` is written into the state
    // parameters (the HJM block, the skews, the level) after construction and before fill().
    auto const skewed = [&](double skew, double level, std::vector<std::pair<size_t, double>> after = {}) {
        return [=] {
            cheyette_test::setup const s({0.03}, {0.01}, 0.0, {0.5, skew}, hjm_test::dates({0, 1}), level, dates);
            std::unique_ptr<model_cheyette> model = s.make();
            std::vector<double>             state(s.parameter->state_parameters_size());
            s.parameter->get_state_parameters(state.data());
            for (auto const& [from_end, value] : after)
                state[state.size() - 1 - from_end] = value;
            s.parameter->set_state_parameters(state.data());
            model->fill();
        };
    };
    struct refusal
    {
        char const*           name;
        std::function<void()> action;
        testing::error_site   site;
    };
    std::vector<refusal> const table{
        {"lognormal NaN volatility", with(matrix<double>{{0.2}, {nan}}, matrix<double>{{1.0}}),
         {"initialize", lognormal, 68, "the parameter's volatility (1, 0) is nan, not a finite number"}},
        {"lognormal infinite volatility", with(matrix<double>{{0.2, inf}, {0.2, 0.1}}, matrix<double>{{1, 0}, {0, 1}}),
         {"initialize", lognormal, 68, "the parameter's volatility (0, 1) is inf"}},
        {"lognormal correlation beyond 1", with(matrix<double>{{0.2, 0.1}}, outside),
         {"initialize", lognormal, 69, "the correlation (1, 0) is 1.5, outside [-1, 1]"}},
        {"lognormal indefinite correlation", with(matrix<double>{{0.2, 0.1, 0.1}}, indefinite),
         {"initialize", lognormal, 69, "the correlation is not positive semi-definite"}},
        {"Cheyette NaN skew", skewed(nan, 0.0), {"initialize", cheyette, 62, "the skew (1, 0) is nan"}},
        {"Cheyette infinite long-term level", skewed(0.5, inf),
         {"initialize", cheyette, 62, "the long-term skew level is inf, not a finite number"}},
        {"Cheyette NaN skew written later", skewed(0.5, 0.0, {{1, nan}}),
         {"fill", cheyette, 101, "the skew (1, 0) is nan"}},
        {"Cheyette NaN level written later", skewed(0.5, 0.0, {{0, nan}}),
         {"fill", cheyette, 101, "the long-term skew level is nan"}},
    };
    for (refusal const& r : table)
    {
        SCOPED_TRACE(r.name);
        testing::expect_error_at(r.action, r.site);
    }
    // The same values written well are taken.
    EXPECT_NO_THROW(skewed(0.5, 0.0, {{1, 0.7}, {0, 0.1}})());
}
}  // namespace
}  // namespace quvira
