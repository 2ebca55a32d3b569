#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Instrument/interest_rate_spread.h"
#include "Math/normal_distribution.h"
#include "Vectorization/normalcdf.h"
#include "Vectorization/matrix.h"
#include "Vectorization/tensor.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/calibration/ir/hjm/model_dfs_aad.h"

namespace quvira::hjm_spread_details
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option";

// The spread's value at strike K in a factor state, with its gradient and Hessian there: what the boundary search
// and the initial root work on. value() keeps the state's discount factors for the other two.
class spread_in_state
{
public:
    spread_in_state(interest_rate_spread const& spread, double K, matrix<double> const& D)
        : spread_(spread), K_(K), D_(D), P_(spread.dfs().size(), 0.0), A_(P_.size(), 0.0)
    {
    }

    double value(vector<double> const& z)
    {
        model_dfs(P_, z, D_, spread_.dfs());
        return spread_.value(K_, P_);
    }
    void gradient(vector<double> const& z, vector<double>& g)
    {
        std::fill(A_.begin(), A_.end(), 0.0);
        spread_.value_aad(A_, 1.0, P_);
        model_dfs_aad(g, D_, z, A_);
    }
    void hessian(matrix<double>& H) { spread_.hessian(H, 1.0, D_, P_); }

private:
    interest_rate_spread const& spread_;
    double                      K_;
    matrix<double> const&       D_;
    std::vector<double>         P_, A_;
};

// a.b over n entries of any two indexable sequences.
template <class A, class B>
double dot(A const& a, B const& b, size_t n)
{
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

// a'Mb = sum_k a_k (sum_j M(k, j) b_j).
template <class A, class B>
double quadratic(A const& a, matrix<double> const& M, B const& b, size_t n)
{
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k)
    {
        double row = 0.0;
        for (size_t j = 0; j < n; ++j)
            row += M(k, j) * b[j];
        sum += a[k] * row;
    }
    return sum;
}

inline double trace(matrix<double> const& M)
{
    double sum = 0.0;
    for (size_t k = 0, n = M.rows(); k < n; ++k)
        sum += M(k, k);
    return sum;
}

// t_k = sum_j T(k, j, j), the partial traces of a cubic tensor.
inline std::vector<double> partial_traces(tensor<double> const& T, size_t n)
{
    std::vector<double> t(n, 0.0);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            t[k] += T(k, j, j);
    return t;
}

// q_k(a) = sum_{j,l} a_j T(k, j, l) a_l, written into q.
template <class A>
void cubic_slices(tensor<double> const& T, A const& a, size_t n, std::vector<double>& q)
{
    for (size_t k = 0; k < n; ++k)
    {
        double sum = 0.0;
        for (size_t j = 0; j < n; ++j)
        {
            double row = 0.0;
            for (size_t l = 0; l < n; ++l)
                row += T(k, j, l) * a[l];
            sum += a[j] * row;
        }
        q[k] = sum;
    }
}

inline double squared_row(matrix<double> const& D, size_t i)
{
    double sum = 0.0;
    for (size_t k = 0, f = D.columns(); k < f; ++k)
        sum += D(i, k) * D(i, k);
    return sum;
}

// The Gaussian integrals over the exercise half space {y : e.y <= -z} of the annuity's expanded inverse:
// second(d) = E[(1 + w'Hw) 1{...}] and third(d) = E[(1 + w'Hw - sum_k w_k q_k(w)) 1{...}], w = y + d + X,
// z = (d + x).e, for y standard normal; H and T symmetric as the annuity expansion makes them.
class boundary_integrals
{
public:
    boundary_integrals(matrix<double> const& H, tensor<double> const& T, vector<double> const& e,
                       vector<double> const& x, vector<double> const& X)
        : H_(H), T_(T), e_(e), x_(x), X_(X), n_(e.size()), trace_(trace(H)), t_(partial_traces(T, n_)),
          q_e_(n_), q_u_(n_), u_(n_), He_(n_)
    {
        cubic_slices(T_, e_, n_, q_e_);
        R1_ = dot(e_, q_e_, n_);
        R2_ = dot(e_, t_, n_);
        for (size_t k = 0; k < n_; ++k)
            for (size_t j = 0; j < n_; ++j)
                He_[k] += H_(k, j) * e_[j];
        eHe_ = dot(e_, He_, n_);
    }

    // W2 for third == false, W3 otherwise, at the shift d.
    template <class Shift>
    double operator()(Shift const& d, bool third)
    {
        double z = 0.0;
        for (size_t k = 0; k < n_; ++k)
        {
            z += (d(k) + x_[k]) * e_[k];
            u_[k] = d(k) + X_[k];
        }
        double const B      = z * eHe_ - 2.0 * dot(u_, He_, n_);
        double const base   = 1.0 + trace_ + quadratic(u_, H_, u_, n_);
        double const tail   = normalcdf(-z);
        double const bell   = normal_distribution::density(-z);
        if (!third)
            return tail * base + bell * B;
        cubic_slices(T_, u_, n_, q_u_);
        double const R3 = dot(u_, q_e_, n_), R4 = dot(u_, t_, n_);
        double const R5 = dot(e_, q_u_, n_), R6 = dot(u_, q_u_, n_);
        return tail * (base - 3.0 * R4 - R6) + bell * ((z * z + 2.0) * R1_ + B + 3.0 * (R5 - z * R3 + R2_ - R1_));
    }

private:
    matrix<double> const& H_;
    tensor<double> const& T_;
    vector<double> const &e_, &x_, &X_;
    size_t                n_;
    double                trace_, R1_ = 0.0, R2_ = 0.0, eHe_ = 0.0;
    std::vector<double>   t_, q_e_, q_u_, u_, He_;
};
}  // namespace quvira::hjm_spread_details
