#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/models/model_extended_cir_internal.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"

namespace quvira
{
using extended_cir::model_file;
using model_checks::require;

namespace
{
// log1p(z) / z, 1 at 0.
double relative_log1p(double z)
{
    return std::abs(z) < 2.220446049250313e-16 ? 1.0 : std::log1p(z) / z;
}
}  // namespace

// Per interval, the exact solution backwards from (b, A) at its end of dB/dtau = 1 - kappa B - sigma^2 B^2 / 2,
// dA/dtau = -kappa s B. With h = gamma + kappa and g = gamma - kappa = 2 sigma^2 / h the A increment
//   (kappa s / sigma^2) (h tau + 2 ln((h E + g X) / (h + g X)))
// is rewritten as kappa s (-2 tau / h + 4 X expm1(gamma tau) w / (h (h + g X))), w = log1p(z) / z, which
// has no cancellation as sigma -> 0 and gives the deterministic limit -s (tau - B) there.
void model_extended_cir::affine_recursion(size_t start_index, size_t end_index, datetime const& start,
                                          datetime const& end, vector<double>& B, double& A) const
{
    size_t const F = number_of_factors();
    for (size_t k = end_index + 1; k > start_index; --k)
    {
        datetime const& a   = k == start_index + 1 ? start : model_dates_[k - 1];
        datetime const& b   = k == end_index + 1 ? end : model_dates_[k];
        double const    tau = fraction(a, b);
        if (tau == 0.0)
            continue;
        double const* kappa = speeds(k);
        double const* sigma = volatilities(k);
        double const* s     = shifts(k);
        details::check_sizes(parameter_->volatilities().columns(), B.size(), details::compound_assignment_check_line);
        for (size_t f = 0; f < F; ++f)
        {
            double const v2    = sigma[f] * sigma[f];
            double const gamma = std::sqrt(kappa[f] * kappa[f] + 2.0 * v2);
            double const h     = gamma + kappa[f];
            double const g     = 2.0 * v2 / h;
            double const E     = std::exp(-gamma * tau);
            double const grown = std::expm1(gamma * tau);
            double const bf    = B[f];
            double const X     = E * (2.0 - h * bf) / (2.0 + g * bf);
            double const z     = g * X * grown / (h + g * X);
            A += kappa[f] * s[f] * (-2.0 * tau / h + 4.0 * X * grown * relative_log1p(z) / (h * (h + g * X)));
            // 1 - X without cancellation for short intervals.
            double const one_less_X = (-2.0 * std::expm1(-gamma * tau) + bf * (g + E * h)) / (2.0 + g * bf);
            B[f]                    = 2.0 * one_less_X / (h + g * X);
        }
    }
}

void model_extended_cir::affine_pass(datetime const& t, datetime const& T, vector<double>& B, double& A) const
{
    size_t end_index = datetime_helper::date_offset(T, model_dates_, true);
    if (model_dates_[end_index] == T)
    {
        if (end_index == 0)
            return;
        --end_index;
    }
    affine_recursion(datetime_helper::date_offset(t, model_dates_, true), end_index, t, T, B, A);
}

double model_extended_cir::compensator(datetime const& date) const
{
    size_t const   F = number_of_factors();
    vector<double> B(F);
    double         A = 0.0;
    affine_pass(valuation_date_, date, B, A);

    // The integral of the levels from the valuation date, with the later-end rows.
    double       levels = 0.0;
    size_t const first  = datetime_helper::date_offset(valuation_date_, model_dates_, true);
    size_t const last   = datetime_helper::date_offset(date, model_dates_, true);
    for (size_t k = first + 1; k <= last + 1; ++k)
    {
        datetime const& a   = k == first + 1 ? valuation_date_ : model_dates_[k - 1];
        datetime const& b   = k == last + 1 ? date : model_dates_[k];
        double const    tau = fraction(a, b);
        double const*   s   = shifts(k);
        for (size_t f = 0; f < F; ++f)
            levels += s[f] * tau;
    }
    double const* s0 = shifts(first);
    for (size_t f = 0; f < F; ++f)
        A -= B[f] * s0[f];
    return A + levels;
}

double model_extended_cir::affine_coefficients(datetime const& t, datetime const& T, vector<double>& B) const
{
    char const* function = "conditional_price";
    require(!valuation_date_only_, function, model_file, __LINE__, "the model was built for the valuation date only");
    require(!(t < valuation_date_) && !(T < t), function, model_file, __LINE__,
            "prices need valuation date <= t <= T, but t is ", t.to_string(), " and T ", T.to_string());
    size_t const F = number_of_factors();
    B.fill(0.0);
    double A_tT = 0.0;
    affine_pass(t, T, B, A_tT);

    // On to the valuation date: A(0, T) and B(0, T).
    vector<double> B_0T = B;
    double         A_0T = A_tT;
    affine_pass(valuation_date_, t, B_0T, A_0T);

    vector<double> B_0t(F);
    double         A_0t = 0.0;
    affine_pass(valuation_date_, t, B_0t, A_0t);

    double const* s_t = shifts(datetime_helper::date_offset(t, model_dates_, true));
    double const* s0  = shifts(datetime_helper::date_offset(valuation_date_, model_dates_, true));
    double        a   = A_tT - A_0T + A_0t;
    for (size_t f = 0; f < F; ++f)
        a += -B[f] * s_t[f] + (B_0T[f] - B_0t[f]) * s0[f];
    return a;
}

void model_extended_cir::conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                                           vector<double>& out) const
{
    size_t const   F = number_of_factors();
    vector<double> B(F);
    double const   a = affine_coefficients(t, T, B);
    require(states.rows() >= F, "conditional_price", model_file, __LINE__, "the state block has ", states.rows(),
            " rows for ", F, " factors");
    size_t const paths = states.columns();
    details::check_sizes(paths, out.size(), details::compound_assignment_check_line);
    out.fill(a);
    for (size_t f = 0; f < F; ++f)
    {
        double const* x  = states.data() + f * paths;
        double const  Bf = B[f];
        for (size_t p = 0; p < paths; ++p)
            out[p] -= Bf * x[p];
    }
}
}  // namespace quvira
