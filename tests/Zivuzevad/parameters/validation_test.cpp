#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "parameter_fixtures.h"

namespace quvira
{
namespace
{
using namespace testing;

constexpr char const* hjm_file       = "Zivuzevad/parameters/parameter_markovian_hjm";
constexpr char const* bk_file        = "Zivuzevad/parameters/parameter_black_karasinski";
constexpr char const* cheyette_file  = "Zivuzevad/parameters/parameter_cheyette";
constexpr char const* cir_file       = "Zivuzevad/parameters/parameter_extended_cir";
constexpr char const* lognormal_file = "Zivuzevad/parameters/parameter_lognormal";

void make_hjm(size_t decay_rows, size_t decay_dates, size_t volatility_rows, size_t volatility_dates,
              size_t volatility_columns, matrix<double> const& correlation_matrix, size_t factors = 2)
{
    parameter_markovian_hjm(counting(decay_rows, factors, 1.0), counting(volatility_rows, volatility_columns, 1.0),
                            correlation_matrix, dates(decay_dates), dates(volatility_dates), act365(),
                            MEAN_REVERSION_SPEED);
}

void make_cir(size_t speed_dates, size_t volatility_dates, size_t shift_dates, matrix<double> const& c,
              size_t volatility_columns = 2, size_t shift_columns = 2)
{
    parameter_extended_cir(counting(3, 2, 1.0), counting(2, volatility_columns, 1.0), counting(1, shift_columns, 1.0),
                           c, dates(speed_dates), dates(volatility_dates), dates(shift_dates), act365());
}

void make_lognormal(size_t volatility_rows, size_t volatility_dates, matrix<double> const& c,
                    size_t volatility_columns = 2)
{
    parameter_lognormal(counting(volatility_rows, volatility_columns, 1.0), c, dates(volatility_dates), act365());
}

// A 2 x 2 correlation with (0, 1) = 0.5 and (1, 0) = 0.5 + d.
matrix<double> mirrored(double d)
{
    matrix<double> c = correlation(2);
    c(0, 1)          = 0.5;
    c(1, 0)          = 0.5 + d;
    return c;
}

struct check_site
{
    char const*           name;
    std::function<void()> run;
    failure               expected;
};

TEST(ParameterValidation, EveryCheckSiteReportsItsCoordinatesAndMessage)
{
    double const     nan     = std::numeric_limits<double>::quiet_NaN();
    check_site const sites[] = {
        {"hjm decays rows",
         [] { make_hjm(3, 2, 1, 1, 2, correlation(2)); },
         {"validate", hjm_file, 111,
          "Expected decays_.rows() == decays_dates_.size() to be true, but got false.  decays size 3 is differents "
          "from decays dates size 2"}},
        {"hjm volatilities rows",
         [] { make_hjm(1, 1, 4, 5, 2, correlation(2)); },
         {"validate", hjm_file, 118,
          "Expected volatilities_.rows() == volatilities_dates_.size() to be true, but got false.  volatilities size "
          "4 is differents from volatilities dates size 5"}},
        {"hjm correlation square",
         [] { make_hjm(1, 1, 1, 1, 2, counting(2, 3, 0.0)); },
         {"validate", hjm_file, 125,
          "Expected correlation_.rows() == correlation_.columns() to be true, but got false.  correlation number of "
          "rows 2 is differents from correlation number of columns 3"}},
        {"hjm one volatility column too many",
         [] { make_hjm(1, 1, 1, 1, 3, correlation(2)); },
         {"validate", hjm_file, 132,
          "Expected volatilities_.columns() == decays_.columns() to be true, but got false.  volatilities number of "
          "factors 3 is differents from decays number of factors 2"}},
        {"hjm correlation of another size",
         [] { make_hjm(1, 1, 1, 1, 2, correlation(3)); },
         {"validate", hjm_file, 139,
          "Expected correlation_.rows() == decays_.columns() to be true, but got false.  correlation number of rows 3 "
          "is differents from decays number of factors 2"}},
        {"bk two factors",
         [] { parameter_black_karasinski(hjm(1, 1, 2), {}, {}, 1, 1); },
         {"validate", bk_file, 153, "parameter_black_karasinski supports one factor"}},
        {"bk no held set",
         [] { parameter_black_karasinski(nullptr, {}, {}, 1, 1); },
         {"validate", bk_file, 153, "parameter_black_karasinski holds no parameter_markovian_hjm"}},
        {"bk levels",
         [] {
             parameter_black_karasinski(hjm(1, 1, 1), {1, 2, 3, 4}, dates(3), 1, 1);
         },
         {"validate", bk_file, 159,
          "Expected levels_parameter_.size() == levels_parameter_dates_.size() to be true, but got false.  bk levels "
          "size 4 is differents from dates size 3"}},
        {"bk level dates out of order",
         [] {
             auto const d = dates(3);
             parameter_black_karasinski(hjm(1, 1, 1), {1, 2, 3}, {d[0], d[2], d[1]}, 1, 1);
         },
         {"validate", bk_file, 159, "bk level dates must increase strictly, but date 2 (2023-04-14) is not after 2023-05-14"}},
        {"bk decay without decays",
         [] { parameter_black_karasinski(hjm(0, 1, 1), {}, {}, 1, 1).decay(); },
         {"decay", bk_file, 153, "parameter_black_karasinski has no decays"}},
        {"cheyette skew rows",
         [] { parameter_cheyette(hjm(1, 1, 2), counting(3, 2, 0.0), dates(2), 0.0); },
         {"validate", cheyette_file, 149,
          "Expected skew_parameter_.rows() == skew_parameter_dates_.size() to be true, but got false.  skew size 3 "
          "is differents from skew dates size 2"}},
        {"cheyette no held set",
         [] { parameter_cheyette(nullptr, counting(1, 2, 0.0), dates(1), 0.0); },
         {"validate", cheyette_file, 149, "parameter_cheyette holds no parameter_markovian_hjm"}},
        {"cheyette skew columns",
         [] { parameter_cheyette(hjm(1, 1, 2), counting(2, 1, 0.0), dates(2), 0.0); },
         {"validate", cheyette_file, 156,
          "Expected skew_parameter_.columns() == parameters_->number_of_factors() to be true, but got false.  skew "
          "number of factors 1 is differents from decays number of factors 2"}},
        {"cir speeds rows",
         [] { make_cir(2, 2, 1, correlation(2)); },
         {"validate", cir_file, 230,
          "Expected mean_reversion_speeds_.rows() == mean_reversion_speed_dates_.size() to be true, but got false.  "
          "mean_reversion_speeds size 3 is differents from mean_reversion_speeds dates size 2"}},
        {"cir volatilities rows",
         [] { make_cir(3, 1, 1, correlation(2)); },
         {"validate", cir_file, 237,
          "Expected volatilities_.rows() == volatilities_dates_.size() to be true, but got false.  volatilities size "
          "2 is differents from volatilities dates size 1"}},
        {"cir shifts rows",
         [] { make_cir(3, 2, 0, correlation(2)); },
         {"validate", cir_file, 244,
          "Expected shifts_.rows() == shifts_dates_.size() to be true, but got false.  shifts size 1 is differents "
          "from shifts dates size 0"}},
        {"cir correlation square",
         [] { make_cir(3, 2, 1, counting(3, 2, 0.0)); },
         {"validate", cir_file, 251,
          "Expected correlation_.rows() == correlation_.columns() to be true, but got false.  correlation number of "
          "rows 3 is differents from correlation number of columns 2"}},
        {"cir asymmetric by 2^-51",
         [] { make_cir(3, 2, 1, mirrored(std::ldexp(1.0, -51))); },
         {"validate", cir_file, 253, "correlation matrix is not symetric"}},
        {"cir asymmetric by exactly 2^-52",
         [] { make_cir(3, 2, 1, mirrored(std::ldexp(1.0, -52))); },
         {"validate", cir_file, 253, "correlation matrix is not symetric"}},
        {"cir NaN off the diagonal",
         [nan] { make_cir(3, 2, 1, mirrored(nan)); },
         {"validate", cir_file, 253, "correlation matrix is not symetric"}},
        {"cir volatility columns",
         [] { make_cir(3, 2, 1, correlation(2), 3); },
         {"validate", cir_file, 260,
          "Expected volatilities_.columns() == mean_reversion_speeds_.columns() to be true, but got false.  "
          "volatilities number of factors 3 is differents from mean_reversion_speeds number of factors 2"}},
        {"cir shift columns",
         [] { make_cir(3, 2, 1, correlation(2), 2, 1); },
         {"validate", cir_file, 267,
          "Expected shifts_.columns() == mean_reversion_speeds_.columns() to be true, but got false.  shifts number "
          "of factors 1 is differents from mean_reversion_speeds number of factors 2"}},
        {"lognormal volatilities rows",
         [] { make_lognormal(2, 3, correlation(2)); },
         {"validate", lognormal_file, 171,
          "Expected volatilities_.rows() == volatilities_dates_.size() to be true, but got false.  volatilities size "
          "2 is differents from volatilities dates size 3"}},
        {"lognormal correlation square",
         [] { make_lognormal(2, 2, counting(2, 3, 0.0)); },
         {"validate", lognormal_file, 178,
          "Expected correlation_.rows() == correlation_.columns() to be true, but got false.  correlation number of "
          "rows 2 is differents from correlation number of columns 3"}},
        {"lognormal asymmetric",
         [] { make_lognormal(2, 2, mirrored(0.25)); },
         {"validate", lognormal_file, 180, "correlation matrix is not symetric"}},
        {"lognormal volatility columns",
         [] { make_lognormal(2, 2, correlation(3)); },
         {"validate", lognormal_file, 187,
          "Expected volatilities_.columns() == correlation_.columns() to be true, but got false.  volatilities number "
          "of factors 2 is differents from correlation number of columns 3"}},
    };
    for (check_site const& site : sites)
    {
        SCOPED_TRACE(site.name);
        expect_failure(site.run, site.expected);
    }
}

TEST(ParameterValidation, AcceptedEdges)
{
    // Symmetry within 2^-52, an empty correlation, asymmetric or non-unit HJM correlations, and matrices
    // without rows whatever their column count.
    EXPECT_NO_THROW(make_cir(3, 2, 1, mirrored(std::ldexp(1.0, -53))));
    EXPECT_NO_THROW(make_lognormal(0, 0, matrix<double>(), 0));
    EXPECT_NO_THROW(make_hjm(1, 1, 1, 1, 2, counting(2, 2, 3.0)));
    EXPECT_NO_THROW(make_lognormal(0, 0, correlation(3), 0));
    EXPECT_NO_THROW(parameter_cheyette(hjm(1, 1, 2), matrix<double>(), {}, 0.0));
}
}  // namespace
}  // namespace quvira
