#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/tensor.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class hjm_decomposition_record;
class parameter_markovian_hjm;
class pde_model_coefficients;
class space_grid;

// The multi-factor Markovian HJM rate model. From a parameter set, a valuation date and date lists it
// fixes a grid of model dates and caches on it the decay D and integral decay I of every factor, the
// state covariance and (in simulation mode) the incremental volatilities sv and mm of each simulation
// step. A path's state is F factor states x and one discounting state; the bond price from t to T
// conditional on x is P(0,T)/P(0,t) exp(-(I(T)-I(t))'x - (I(T)-I(t))'C(t)(I(T)+I(t))/2).
//
// Two modes, chosen by `covariance_on_model_dates`: true (calibration) keeps the covariance on every
// model date and no sv/mm tables; false (simulation) merges the simulation dates into the model dates
// and builds sv, mm and the covariance for the Monte-Carlo scheme.
//
// The valuation date is the origin (D = 1 for speeds, I = 0, C = 0): the model dates start there, and
// simulation or extra dates before it are refused. The interval (t_k, t_k+1] is governed by the
// parameter rows of its later end, even rows dated before the valuation date; beyond the last model date
// the last rows hold. The parameter set is held by address and read at call time: run fill()
// after changing it in place. Const operations change nothing and take no lock.
class ZIVUZEVAD_EXPORT model_markovian_hjm : public aad_state_parameters_manager
{
public:
    model_markovian_hjm(parameter_markovian_hjm const& parameter, datetime const& valuation_date,
                        std::vector<datetime> const& simulation_dates, bool covariance_on_model_dates,
                        std::vector<datetime> const& extra_dates);
    // The parameter set is held by address: a temporary would dangle, so it does not compile. What the compiler
    // cannot see still dangles: `model(*parameter_markovian_hjm::read_from_json(path), ...)` keeps the address of
    // a set whose shared pointer dies at the end of the statement. The caller keeps the set alive for the model's
    // life, as in
    //     auto const p = parameter_markovian_hjm::read_from_json(path);
    //     model_markovian_hjm model(*p, valuation_date, dates, false, {});
    model_markovian_hjm(parameter_markovian_hjm&&, datetime const&, std::vector<datetime> const&, bool,
                        std::vector<datetime> const&) = delete;
    model_markovian_hjm(model_markovian_hjm const&)            = delete;
    model_markovian_hjm& operator=(model_markovian_hjm const&) = delete;
    ~model_markovian_hjm() override;

    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    size_t set_state_parameters(double const* in) override;

    // Recomputes every table from the parameter's current values, which must be finite, with a
    // correlation that is one (symmetric, unit diagonal, positive semi-definite).
    void fill();

    std::vector<datetime> const& model_dates() const { return model_dates_; }
    // Position of the last model date on or before t (0 before the first).
    size_t date_offset(datetime const& t) const;
    size_t number_of_factors() const { return factors_; }
    size_t number_of_states() const { return number_of_factors() + 1; }
    size_t discounting_index() const { return number_of_factors(); }

    matrix<double> const& decay() const { return decay_; }
    matrix<double> const& integral_decay() const { return integral_decay_; }
    matrix<double> const& incremental_volatility_sv() const { return incremental_volatility_sv_; }
    matrix<double> const& incremental_volatility_mm() const { return incremental_volatility_mm_; }

    // D(t) carried from model date k (no backward step for t <= t_k). An `out` without storage gets F
    // elements; otherwise it must hold F.
    void decay(datetime const& t, size_t k, vector<double>& out) const;
    // I(t), exactly the cached row at a model date.
    void integral_decay(datetime const& t, vector<double>& out) const;

    // Row r of `out` = per-factor standard deviation of the state increment over the step ending at
    // dates[r] (sv), and of that increment weighted by the integral decay (mm). The dates must be model
    // dates; row 0 is zero when dates[0] is the valuation date.
    void incremental_volatility_sv(std::vector<datetime> const& dates, matrix<double>& out) const;
    void incremental_volatility_mm(std::vector<datetime> const& dates, matrix<double>& out) const;
    // out[f] = I_f(T) sv(step, f) - mm(step, f) (F values) for a simulation step >= 1 and T on or after its date:
    // the weight of the step's draw in log bond prices to T. Exactly the tables' difference, except for a factor
    // with a speed whose decay at the step's end is below 2^-20, where that difference cancels: there it is summed
    // from the parameters in positive pieces and keeps full precision at any speed.
    void incremental_volatility_gap(size_t step, datetime const& T, double* out) const;
    // The same for steps first to last (first >= 1, T on or after the last's date), row by row: step k's F values
    // at out + (k - first) F. One pass over the model dates, where one step at a time would go back to T for each.
    void incremental_volatility_gap(size_t first, size_t last, datetime const& T, double* out) const;
    // Whether some factor's tables' difference cancels at that simulation step (the decay at its end below 2^-20),
    // where incremental_volatility_gap sums it from the parameters instead.
    bool incremental_volatility_gap_cancels(size_t step) const;

    // F x F covariance of the factor states at t.
    void states_variable_covariance(datetime const& t, matrix<double>& out) const;
    // Row j of `out` (at least dates.size() rows, F columns) = (I(T_j) - b)' L, L the lower Cholesky
    // factor of the covariance at t, b = I(t) when `from_date`, else 0. A covariance that is not
    // positive definite (and not zero) is an error.
    void decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates,
                   bool from_date) const;
    // The same, keeping in `record` what the reverse pass below reads again, so that a value with its
    // gradient costs little more than the value.
    void decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates, bool from_date,
                   hjm_decomposition_record& record) const;

    // Reverse mode. Each `_aad` operation takes the adjoint of its forward output and ADDS what it
    // implies into `adjoints`: the model's own tables at this object's offset (the decay block holds
    // adjoints of log D for model type 0), the parameter's decays, volatilities and correlation at the
    // parameter's offset. Forward values are recomputed (or read from a decomposition record, or from what
    // fill() kept); an operation whose incoming adjoints are all below 2^-52 in magnitude (NaN counts)
    // returns at once. Separate arrays make concurrent calls on one model safe.
    void decay_aad(vector<double> const& adjoint, vector<double> const& decay_value, datetime const& t, size_t k,
                   double* adjoints) const;
    void integral_decay_aad(vector<double> const& adjoint, datetime const& t, double* adjoints) const;
    // `values` is the table as the forward wrote it for the same dates. A zero entry passes nothing back:
    // the variance under the square root sits at its minimum there.
    void incremental_volatility_sv_aad(matrix<double> const& adjoint, matrix<double> const& values,
                                       std::vector<datetime> const& dates, double* adjoints) const;
    void incremental_volatility_mm_aad(matrix<double> const& adjoint, matrix<double> const& values,
                                       std::vector<datetime> const& dates, double* adjoints) const;
    // `adjoint` (F x F): between model dates it is folded in place (the lower triangle gains the upper
    // one, which becomes zero); at a model date every entry goes to its own slot of the slice.
    void states_variable_covariance_aad(matrix<double>& adjoint, datetime const& t, double* adjoints) const;
    // `adjoint` has the shape of decompose's output; it is only read.
    void decompose_aad(matrix<double> const& adjoint, datetime const& t, std::vector<datetime> const& dates,
                       double* adjoints, bool from_date) const;
    // The reverse of the recording decompose, from its record (written by this model since its last fill() and
    // set_state_parameters(), both of which may change the tables it was computed from).
    void decompose_aad(matrix<double> const& adjoint, hjm_decomposition_record const& record,
                       double* adjoints) const;
    // Turns the adjoints recorded against the tables into adjoints of the parameter. Run it right after
    // fill() with the same parameter values. On its way back it adds into the slots of the earlier table
    // rows before it reads them, as the tables were built from each other.
    void fill_aad(double* adjoints) const;
    // The same for `count` adjoint arrays laid `stride` doubles apart, in one pass over the intervals: each
    // array gets the bits that fill_aad gives it alone (a Jacobian's rows carried back together). Without
    // `model_slots` only the parameter's slots get them: the model's are left as scratch, which spares copying
    // them back from where the arrays were carried side by side.
    void fill_aad(double* adjoints, size_t count, size_t stride, bool model_slots = true) const;

    // out[p] = log of the bond price from t to T on path p less the initial curve's part, exact at any
    // t on or after the valuation date. `states` holds one column per path, factor states in rows 0..F-1.
    // Scaled states (a simulation-mode model some factor of which has speed x time growing past 22 over
    // its dates, where x grows like exp(speed t) and the differences I(T) - I(t) cancel): row i holds
    // z_i(t) = D_i(t) (x_i(t) + (C(t) I(t))_i), the same random variable in exact arithmetic, so that the
    // short rate is the initial curve's forward plus sum_i z_i; out = -u'z - u'(D C D)u/2 with
    // u = (I(T) - I(t)) / D(t), all of it kept from the parameters in bounded form. propagate steps z.
    void conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                           vector<double>& out) const;
    // out[f] = expected factor state f at t (out must hold at least F elements; the rest are zeroed).
    // Tabulated on the model dates by fill() and set_state_parameters(), stepped from there.
    void state_drift(datetime const& t, vector<double>& out) const;

    // One Monte-Carlo step k >= 1 of a simulation-mode model: `previous` receives a copy of `states`
    // (date k-1), `states` advances to date k with the correlated normals `normals` (F rows, one
    // column per path) shifted by the change of measure. With scaled states (see conditional_price) the
    // simulation must start at the valuation date, where z = 0.
    void propagate(change_of_measure const& measure_change, size_t k, matrix<double> const& normals,
                   matrix<double>& previous, matrix<double>& states) const;

    // The PDE counterparts. Grid coordinate i is factor state i measured from state_drift, z_i = x_i - mu_i(t),
    // unless pde_axes_scaled(): then it is y_i = D_i(t) z_i, the mean-reverting (Ornstein-Uhlenbeck) factor.
    // z spreads like exp(speed t): a grid fixed in z and sized for the last date leaves the early dates a few
    // nodes, and its outer nodes carry short rates D(t) z of thousands early on. y's variance stays below
    // sigma^2 / (2 speed). Size axis i to +-6 standard deviations of its coordinate at the last date T priced:
    // sqrt(C_ii(T)) (states_variable_covariance) for z, concentrated around 0 on the spread at the first expiry
    // (space_grid::concentrated); sqrt(D_i(T)^2 C_ii(T)) (decay) for y, uniform or concentrated.
    void conditional_price(double* out, std::shared_ptr<space_grid const> const* grids, datetime const& t,
                           datetime const& T) const;
    // The coefficients of exactly the step from t to T (any dates on or after the valuation date):
    // diffusion half the states' variance gained over the step, reaction the trapezoid over the step of
    // minus the short rate less the initial curve's forward, convection zero (on y: -y times the speed's
    // integral over the step, and the diffusion such that the step's law of y is exact); second order in the
    // step as a scheme hands them on. Factor i's reaction holds either grid i's points (each factor then
    // carries the whole rate term, as the caller combines them) or, with several factors, the whole
    // grid (axis 0 fastest, as pde_manager's sets are), where the shared rate term sits on axis 0 only
    // so that a scheme adding the axes' reactions counts it once.
    void coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                      std::shared_ptr<space_grid const> const* grids, datetime const& t, datetime const& T) const;
    // Whether the PDE hooks' coordinates are y: some factor's speed x time grows by more than 4 over the model
    // dates (as of the last fill()), where z already fails on the grids above.
    bool pde_axes_scaled() const { return pde_axes_scaled_; }

private:
    struct decomposition_pieces;
    struct parameter_rows_aad;
    // Its inner model reads only D, C and sv, which keep their digits where I(T) - I(t) loses them: it is not
    // warned about those.
    friend class model_black_karasinski;
    // Their rate models read I(T) sv - mm through incremental_volatility_gap where the tables' difference cancels:
    // not warned either.
    friend class lognormal_model_with_mhjm_ir;
    friend class calibration_credit_black_karasinski;
    // A diffusion's model simulates its own paths, on scaled states where the tables would lose digits: not
    // warned either.
    friend std::shared_ptr<model_markovian_hjm const> make_hjm_simulation_model(parameter_markovian_hjm const&,
                                                                                std::vector<datetime> const&);

    // The public constructor, with the warning about lost digits optional; `paths_only` for a model read by nothing
    // but its own paths, which may then run scaled where the covariance slices overflow.
    model_markovian_hjm(parameter_markovian_hjm const& parameter, datetime const& valuation_date,
                        std::vector<datetime> const& simulation_dates, bool covariance_on_model_dates,
                        std::vector<datetime> const& extra_dates, bool warn_on_lost_digits, bool paths_only = false);

    void initialize();
    void check_parameter() const;
    // The parameter's values as the tables need them; run by every fill().
    void check_values() const;
    // Simulation mode: tables that are not finite are refused, and speeds whose tables lose digits warned of.
    void check_tables();
    void fill_simulation_covariance();

    // Parameter rows governing the interval that starts at model date k.
    // Inline (model_markovian_hjm_internal.h): the reverse passes call them per date and interval.
    inline size_t        decays_row_index(size_t k) const;
    inline size_t        volatilities_row_index(size_t k) const;
    inline double const* decays_row(size_t k) const;
    inline double const* volatilities_row(size_t k) const;
    inline double        fraction(datetime const& start, datetime const& end) const;
    inline int           model_type() const;

    void   integral_decay_step(datetime const& t, size_t k, vector<double>& out) const;
    double bond_exponent(char const* function, datetime const& t, datetime const& T, double* u,
                         bool scaled = false) const;
    // Scaled states: per simulation date the step's constants (see fill_scaled_steps) and the scaled
    // covariance; u = (I(T) - I(t)) / D(t) and the returned q = u' D(t) C(t) D(t) u.
    void   fill_scaled_steps();
    double scaled_bond_exponent(datetime const& t, datetime const& T, double* u) const;
    size_t scaled_stride() const { return 4 * factors_ + factors_ * factors_; }
    // Factor f's tables' difference at simulation step k cancels (speeds only).
    bool factor_cancels(size_t k, size_t f) const;
    void incremental_variance_sv(size_t m, vector<double>& totals) const;
    void incremental_variance_mm(size_t k, vector<double>& totals) const;
    template <typename Interval>
    void incremental_volatility(std::vector<datetime> const& dates, matrix<double>& out, Interval interval) const;
    void states_variable_covariance_step(datetime const& t, size_t k, matrix<double>& out) const;
    void add_covariance_increment(size_t k, double tau, double const* pair_phis, double* covariance) const;
    void states_variable_cholesky(datetime const& t, matrix<double>& out) const;
    void factor_covariance(datetime const& t, double* covariance) const;
    void add_integral_term(size_t k, double tau, double const* phis, double* out) const;
    void decompose(matrix<double>& out, datetime const& t, std::vector<datetime> const& dates, bool from_date,
                   decomposition_pieces const& pieces) const;
    void state_drift_step(size_t m, datetime const& start, datetime const& end, vector<double>& out) const;

    // The start t of integrals of D from t: its model date k, the year fraction tau past it, the rest of its
    // interval, and whether some factor's I(T) - I(t) would cancel there (speeds only), so that the integrals
    // are summed on their own pieces (integral_between) instead.
    struct integral_pivot
    {
        size_t k;
        double tau;
        double rest;
        bool   relative;
    };
    // t lies tau years after model date kt; D(t) into decay_t when relative.
    inline integral_pivot pivot(size_t kt, double tau, double* decay_t) const;
    // The same pivot summed on its pieces whatever the decay: the scaled states' and the PDE's y always are.
    inline integral_pivot relative_pivot(size_t kt, double tau, double* decay_t) const;
    double         rest_of_interval(size_t k, double tau) const;
    size_t         interval_stride() const;
    void           integral_between(integral_pivot const& t, double const* decay_t, double const* phi_t, size_t kT,
                                    double tau_T, double const* phi_T, double* u, bool scaled) const;
    void           scaled_covariance(size_t kt, double tau_t, double* covariance) const;
    // The scaled covariance carried from model date `from` (where `covariance` holds it) to t.
    void           carry_scaled_covariance(size_t from, size_t kt, double tau_t, double* covariance) const;
    // u = int_t^T D / D(t) for T on or after t, summed on its pieces.
    void           scaled_integral_to(integral_pivot const& t, double const* decay_t, datetime const& T,
                                      double* u) const;
    void           scaled_covariance_aad(double* adjoint, size_t kt, double tau_t, double* speeds, double* touched,
                                         double* adjoints) const;
    void           integral_ends_aad(double const* u_bar, integral_pivot const& t, double const* decay_t,
                                     double const* psi_t, size_t kT, double tau_T, double const* phi_T,
                                     double const* psi_T, double* speeds, double* touched, double* log_decay_slots) const;
    void           whole_intervals_aad(integral_pivot const& t, double const* decay_t, double const* ends,
                                       double* speeds, double* touched, double* log_decay_slots) const;
    void           scaled_term_aad(double const* adjoint, integral_pivot const& t, double const* decay_t, size_t l,
                                   double tau, double const* phi, double const* psi, double* speeds, double* touched,
                                   double* log_decay_slots) const;
    ZIVUZEVAD_LOCAL void relative_dates_aad(double const* adjoint, decomposition_pieces const& pieces,
                                            double const* psis, double* factor_adjoint, double* speeds,
                                            double* touched, double* adjoints) const;

    void decay_step_aad(vector<double> const& adjoint, datetime const& t, size_t k, double* adjoints) const;
    void integral_decay_step_aad(vector<double> const& adjoint, datetime const& t, size_t k, double* adjoints) const;
    inline bool decay_interval_aad(double const* adjoint, size_t k, bool stepped, double tau, double* speeds,
                                   double* adjoints) const;
    inline bool integral_interval_aad(double const* adjoint, size_t k, bool stepped, double tau, double const* phi,
                                      double const* psi, double* speeds, double* adjoints) const;
    void incremental_variance_sv_aad(vector<double> const& adjoint, size_t m, double* adjoints) const;
    void incremental_variance_mm_aad(vector<double> const& adjoint, size_t k, double* adjoints) const;
    template <typename IntervalAdjoint>
    void incremental_volatility_aad(matrix<double> const& adjoint, matrix<double> const& values,
                                    std::vector<datetime> const& dates, double* adjoints,
                                    IntervalAdjoint interval_adjoint) const;
    void states_variable_covariance_step_aad(matrix<double>& adjoint, datetime const& t, size_t k,
                                             double* adjoints) const;
    template <size_t Factors = 0>
    inline bool covariance_interval_aad(double* adjoint, size_t k, bool stepped, double tau, double const* phi,
                                        double const* psi, parameter_rows_aad const& rows, double* adjoints) const;
    template <size_t Factors>
    inline bool covariance_step_aad(double* adjoint, size_t k, bool stepped, double tau, double const* phi,
                                    double const* psi, parameter_rows_aad const& rows, double* slice,
                                    double* log_decay) const;
    template <size_t Factors>
    inline bool decay_step_aad(double const* adjoint, bool stepped, double tau, double* speeds,
                               double* log_decay) const;
    template <size_t Factors>
    inline bool integral_step_aad(double const* adjoint, size_t k, bool stepped, double tau, double const* phi,
                                  double const* psi, double* speeds, double* log_decay, double* integral) const;
    template <size_t Factors>
    inline void covariance_increment_aad(double const* adjoint, size_t k, double tau, double const* phi,
                                         double const* psi, parameter_rows_aad const& rows, double* log_decay) const;
    void states_variable_cholesky_aad(matrix<double> const& factor_adjoint, matrix<double> const& factor,
                                      datetime const& t, double* adjoints) const;
    // The reverse passes' private steps, hidden: each gradient calls them through several hops.
    ZIVUZEVAD_LOCAL bool factor_aad(double const* factor_adjoint, double const* factor,
                                    double* covariance_adjoint) const;
    void covariance_rows_aad(size_t k, parameter_rows_aad const& rows, double* adjoints) const;
    ZIVUZEVAD_LOCAL void decompose_aad(matrix<double> const& adjoint, bool from_date,
                                       decomposition_pieces const& pieces, double* adjoints) const;
    template <size_t Factors>
    ZIVUZEVAD_LOCAL void decompose_aad(matrix<double> const& adjoint, bool from_date,
                                       decomposition_pieces const& pieces, double* adjoints) const;
    template <size_t Factors>
    ZIVUZEVAD_LOCAL bool decomposition_factor_aad(double const* factor_adjoint, double const* factor,
                                                  double* covariance_adjoint) const;
    template <size_t Factors>
    ZIVUZEVAD_LOCAL void decompose_dates_aad(double const* adjoint, decomposition_pieces const& pieces,
                                             double const* psis, double* factor_adjoint, double* b_adjoint,
                                             double* speeds, double* touched, double* work, double* adjoints) const;
    void fill_intervals();
    ZIVUZEVAD_LOCAL void   fill_side_by_side_aad(double* const* active, size_t n, bool model_slots) const;
    ZIVUZEVAD_LOCAL void   rows_to_parameter_aad(double const* gather, size_t apart, double* correlation,
                                                 double* array) const;
    ZIVUZEVAD_LOCAL size_t parameter_rows_size() const;
    ZIVUZEVAD_LOCAL void   fill_array_aad(double* array, double* gather) const;
    template <size_t Factors>
    ZIVUZEVAD_LOCAL void fill_array_aad(double* array, double* gather) const;
    ZIVUZEVAD_LOCAL void fill_lanes_aad(double* lanes, size_t n, double* gathered) const;
    ZIVUZEVAD_LOCAL void simulation_covariance_aad(double* adjoints) const;
    // D(s) into out[0, F), the drift into out[F, 2F), the states' variances into out[2F, 3F); returns
    // the rate term D(s)' C(s) I(s).
    double pde_rate_terms(datetime const& s, double* out) const;
    void   fill_state_drift();
    // Per model date and factor, the integral of the speed from the first model date (zero for decays).
    std::vector<double> speed_times() const;
    // The PDE hooks on y (model_markovian_hjm_pde_scaled.cpp). The table holds per model date eta (F), the
    // short rate's deterministic part per factor, then C~ = D C D (F x F); built by fill() when the axes are y.
    void fill_scaled_pde_terms();
    void scaled_pde_step(size_t k, double h, double* eta, double* covariance) const;
    void scaled_pde_terms(datetime const& s, double* eta, double* covariance) const;
    void scaled_pde_increment(datetime const& t, datetime const& T, double* variance, double* speed_integral) const;
    void scaled_conditional_price(double* out, std::shared_ptr<space_grid const> const* grids, datetime const& t,
                                  datetime const& T) const;
    void scaled_coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                             std::shared_ptr<space_grid const> const* grids, datetime const& t,
                             datetime const& T) const;

    parameter_markovian_hjm const* parameter_;
    size_t                         factors_;  // fixed by the parameter set's shape
    datetime                       valuation_date_;
    std::vector<datetime>          simulation_dates_;
    bool                           covariance_on_model_dates_;
    std::vector<datetime>          extra_dates_;
    std::vector<datetime>          model_dates_;
    std::vector<size_t>            decays_index_;
    std::vector<size_t>            volatilities_index_;
    std::vector<size_t>            simulation_index_;
    matrix<double>                 decay_;
    matrix<double>                 integral_decay_;
    matrix<double>                 incremental_volatility_sv_;
    matrix<double>                 incremental_volatility_mm_;
    tensor<double>                 states_variable_covariance_;
    matrix<double>                 state_drift_;  // one row per model date
    matrix<double>                 scaled_pde_terms_;  // one row per model date when pde_axes_scaled_
    bool                           pde_axes_scaled_ = false;
    size_t                         decay_offset_                     = 0;
    size_t                         integral_decay_offset_            = 0;
    size_t                         incremental_volatility_sv_offset_ = 0;
    size_t                         incremental_volatility_mm_offset_ = 0;
    size_t                         states_variable_covariance_offset_ = 0;
    size_t                         fills_                             = 0;  // what a decomposition record was written after
    size_t                         table_sets_                        = 0;  // and set_state_parameters() likewise
    bool                           warn_on_lost_digits_               = true;
    bool                           warned_of_lost_digits_             = false;  // by the last fill()
    bool                           paths_only_                        = false;
    bool                           scaled_states_                     = false;  // by the last fill()
    // Per simulation date k, with scaled states: r = D_k / D_k-1, d = (I_k - I_k-1) / D_k-1, a = D_k sv_k,
    // w = mm_k - I_k sv_k (F each; r, d and w unused at k = 0), then D_k C_k D_k (F x F).
    std::vector<double> scaled_steps_;
    // Per interval k (model date k to k + 1), from fill(): tau, then phi and psi of the exponents -tau lambda_i
    // per factor and tau (lambda_i + lambda_j) per factor pair (speeds only), which fill_aad reads instead of
    // evaluating them again.
    std::vector<double> intervals_;
};
}  // namespace quvira
