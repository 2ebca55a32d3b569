#include "Math/gaussian_quadrature.h"

#include <cmath>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* quadrature_file = "Math/gaussian_quadrature";

// Boost lists the non-negative abscissae in increasing order, zero first.
template <unsigned N>
void fill_rule(size_t n, double* x, double* w1, double* w2)
{
    using kronrod       = boost::math::quadrature::gauss_kronrod<long double, 2 * N + 1>;
    using gauss         = boost::math::quadrature::gauss<long double, N>;
    auto const& kx      = kronrod::abscissa();
    auto const& kw      = kronrod::weights();
    auto const& gx      = gauss::abscissa();
    auto const& gw      = gauss::weights();
    for (size_t i = 0; i <= n; ++i)
    {
        size_t const k = n - i;
        x[i]           = static_cast<double>(kx[k]);
        w1[i]          = static_cast<double>(kw[k]);
        w2[i]          = 0.0;
        for (size_t g = 0; g < gx.size(); ++g)
            if (std::abs(gx[g] - kx[k]) < 1e-15L)
                w2[i] = static_cast<double>(gw[g]);
    }
}
}  // namespace

void gaussian_quadrature::gauss_kronrod(size_t n, vector<double>& x, vector<double>& w1, vector<double>& w2,
                                        double /*epsilon*/, int /*max_iterations*/)
{
    if (x.size() <= n || w1.size() <= n || w2.size() <= n)
        details::check_fail("gauss_kronrod", quadrature_file, __LINE__,
                            make_check_message("the rule of ", n, " Gauss points needs ", n + 1,
                                               " values in each output, but they hold ", x.size(), ", ", w1.size(),
                                               " and ", w2.size()));
    switch (n)
    {
    case 7: return fill_rule<7>(n, x.data(), w1.data(), w2.data());
    case 10: return fill_rule<10>(n, x.data(), w1.data(), w2.data());
    case 15: return fill_rule<15>(n, x.data(), w1.data(), w2.data());
    case 20: return fill_rule<20>(n, x.data(), w1.data(), w2.data());
    case 24: return fill_rule<24>(n, x.data(), w1.data(), w2.data());
    case 25: return fill_rule<25>(n, x.data(), w1.data(), w2.data());
    case 30: return fill_rule<30>(n, x.data(), w1.data(), w2.data());
    default:
        details::check_fail("gauss_kronrod", quadrature_file, __LINE__,
                            make_check_message("no Gauss-Kronrod rule of ", n,
                                               " Gauss points; available: 7, 10, 15, 20, 24, 25, 30"));
    }
}
}  // namespace quvira
