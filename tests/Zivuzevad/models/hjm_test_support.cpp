// Out of line so that Eigen's eigen solver is compiled once, not in every test file of the helpers.
#include "Zivuzevad/models/hjm_test_support.h"

#include <Eigen/Dense>

namespace quvira::hjm_test
{
// Golub-Welsch: the probabilists' Hermite recurrence gives a symmetric tridiagonal Jacobi matrix
// with zero diagonal and off-diagonals sqrt(i); its eigenvalues are the nodes, and the squared
// first components of its unit eigenvectors are the weights, which sum to 1.
gauss_hermite::gauss_hermite(int n)
{
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(n, n);
    for (int i = 1; i < n; ++i)
        J(i, i - 1) = J(i - 1, i) = std::sqrt(static_cast<double>(i));
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(J);
    for (int i = 0; i < n; ++i)
    {
        // Eigen's self-adjoint solver sorts eigenvalues ascending, so the nodes come out in
        // increasing order.
        nodes.push_back(solver.eigenvalues()(i));
        weights.push_back(solver.eigenvectors()(0, i) * solver.eigenvectors()(0, i));
    }
}

matrix<double> correlated_normals(matrix<double> const& correlation, size_t paths, std::mt19937_64& engine)
{
    size_t const    F = correlation.rows();
    Eigen::MatrixXd rho(F, F);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < F; ++j)
            rho(i, j) = correlation(i, j);
    // The Cholesky factor, with L L^T = rho, needs rho positive definite; z = L xi then has
    // covariance rho, and only L's lower triangle is read.
    Eigen::MatrixXd const            L = rho.llt().matrixL();
    std::normal_distribution<double> normal;
    matrix<double>                   z(F, paths);
    std::vector<double>              xi(F);
    for (size_t p = 0; p < paths; ++p)
    {
        for (auto& x : xi)
            x = normal(engine);
        for (size_t i = 0; i < F; ++i)
        {
            double sum = 0.0;
            for (size_t j = 0; j <= i; ++j)
                sum += L(i, j) * xi[j];
            z(i, p) = sum;
        }
    }
    return z;
}
}  // namespace quvira::hjm_test
