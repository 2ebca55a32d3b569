#pragma once

#include <cstddef>
#include <memory>

#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class random;
class random_config;

// The correlated standard normals of one Monte-Carlo batch, one step at a time. With P paths per batch,
// B Brownian motions and D simulation dates (the configuration's settings):
//
// - Up-front mode (the Random library's quasi-random types): the whole batch, D blocks of B x P values
//   (value (s, b, p) at s·B·P + b·P + p), is drawn at construction after skipping the batch_index batches
//   before it, and optionally orthogonalised: every one of the D·B rows of P values is made orthogonal to
//   the rows before it (modified Gram-Schmidt), centred and scaled to population variance 1. Block 0
//   receives each step's result.
// - Per-step mode (the pseudo-random types): the buffer holds the step's B x P draws and the B x P result.
//   Batch k starts k·D·B·P draws into the stream (skipped once, at construction) and then draws
//   consecutively, so no two batches share a normal and batch k's draws do not depend on how many steps
//   the batches before it ran.
//
// One aligned allocation for the manager's life; correlate allocates nothing. One manager serves one
// thread; managers of different batches are independent.
class ZIVUZEVAD_EXPORT random_manager
{
public:
    // Fails on null settings, on a type that can neither draw up front nor per step, and on an
    // orthogonalisation of more than P - 1 rows (D·B of them).
    explicit random_manager(std::shared_ptr<random_config const> const& config);
    ~random_manager();
    random_manager(random_manager const&)            = delete;
    random_manager& operator=(random_manager const&) = delete;

    // The normals of step `step` times the factor: row b = sum_j cholesky(b, j) Z(j, .), a B x P view into
    // the buffer, valid until the next call (an identity factor gives a view of the draws themselves). `cholesky` must be B x B (checked); in up-front mode `step`
    // lies in 1 .. D - 1 (checked); per-step mode draws the next block whatever the step.
    matrix<double> correlate(size_t step, matrix<double> const& cholesky) const;

    size_t number_of_paths() const;
    bool   upfront() const { return upfront_; }

    // The buffer (tests read the drawn normals through it).
    double const* buffer() const { return buffer_; }
    size_t        size() const { return size_; }

private:
    void orthogonalize() const;

    std::shared_ptr<random_config const> config_;
    std::shared_ptr<random>              generator_;
    bool                                 upfront_   = false;
    size_t                               size_      = 0;
    double*                              buffer_    = nullptr;
    size_t                               half_size_ = 0;
};
}  // namespace quvira
