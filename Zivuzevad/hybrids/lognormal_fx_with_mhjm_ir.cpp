#include "Zivuzevad/hybrids/lognormal_fx_with_mhjm_ir.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr char const* file     = "Zivuzevad/hybrids/lognormal_fx_with_mhjm_ir";
constexpr char const* function = "lognormal_fx_with_mhjm_ir";

// The rows of both tables on the union of their grids: columns 0..nd-1 from the domestic table, the
// rest from the foreign one, each taking the row in force at the merged date.
matrix<double> merged_rows(matrix<double> const& domestic, std::vector<datetime> const& domestic_dates,
                           matrix<double> const& foreign, std::vector<datetime> const& foreign_dates,
                           std::vector<datetime>& dates)
{
    dates = datetime_helper::merge_dates(domestic_dates, foreign_dates);
    size_t const        nd = domestic.columns(), nf = foreign.columns();
    matrix<double>      out(dates.size(), nd + nf);
    std::vector<size_t> index;
    datetime_helper::interpolate_from_subset_dates(dates, domestic_dates, index);
    for (size_t r = 0; r < dates.size(); ++r)
        for (size_t c = 0; c < nd; ++c)
            out(r, c) = domestic(index[r], c);
    datetime_helper::interpolate_from_subset_dates(dates, foreign_dates, index);
    for (size_t r = 0; r < dates.size(); ++r)
        for (size_t c = 0; c < nf; ++c)
            out(r, nd + c) = foreign(index[r], c);
    return out;
}

// Both missing, or the same rule on equal calendars (a calendar is compared by its fields).
bool same_convention(day_count_convention const* a, day_count_convention const* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    calendar const* ca = a->calendar().get();
    calendar const* cb = b->calendar().get();
    bool const same_calendar = ca == cb || (ca != nullptr && cb != nullptr && ca->use_weekends() == cb->use_weekends() &&
                                            ca->dates() == cb->dates());
    return a->type() == b->type() && same_calendar;
}
}  // namespace

lognormal_fx_with_mhjm_ir::lognormal_fx_with_mhjm_ir(datetime const&                                       valuation_date,
                                                     matrix<double> const&                                 correlation,
                                                     std::shared_ptr<parameter_markovian_hjm const> const& domestic,
                                                     std::shared_ptr<parameter_markovian_hjm const> const& foreign)
    : lognormal_model_with_mhjm_ir(valuation_date, merged(correlation, domestic, foreign),
                                   fx_blocks(correlation, domestic, foreign)),
      ir_parameters_domestic_(domestic), ir_parameters_foreign_(foreign)
{
}

lognormal_fx_with_mhjm_ir::~lognormal_fx_with_mhjm_ir() = default;

lognormal_model_with_mhjm_ir::correlation_blocks lognormal_fx_with_mhjm_ir::fx_blocks(
    matrix<double> const& correlation, std::shared_ptr<parameter_markovian_hjm const> const& domestic,
    std::shared_ptr<parameter_markovian_hjm const> const& foreign)
{
    size_t const nd = checked(domestic, "domestic", function).number_of_factors();
    size_t const nf = checked(foreign, "foreign", function).number_of_factors();
    return asset_blocks(correlation, nd + nf, nd, function);
}

std::shared_ptr<parameter_markovian_hjm const> lognormal_fx_with_mhjm_ir::merged(
    matrix<double> const& correlation, std::shared_ptr<parameter_markovian_hjm const> const& domestic,
    std::shared_ptr<parameter_markovian_hjm const> const& foreign)
{
    fx_blocks(correlation, domestic, foreign);  // shape checks before anything is read
    if (!same_convention(domestic->day_convention().get(), foreign->day_convention().get()))
        details::check_fail(function, file, __LINE__,
                            "the domestic and foreign HJM parameter sets have different day count conventions");
    if (domestic->model_type() != foreign->model_type())
        details::check_fail(function, file, __LINE__,
                            make_check_message("the domestic and foreign HJM parameter sets have different model "
                                               "types (",
                                               static_cast<int>(domestic->model_type()), " and ",
                                               static_cast<int>(foreign->model_type()), ")"));
    size_t const          nd = domestic->number_of_factors();
    size_t const          n  = nd + foreign->number_of_factors();
    std::vector<datetime> decays_dates, volatilities_dates;
    matrix<double> const  decays = merged_rows(domestic->decays(), domestic->decays_dates(), foreign->decays(),
                                               foreign->decays_dates(), decays_dates);
    matrix<double> const  volatilities =
        merged_rows(domestic->volatilities(), domestic->volatilities_dates(), foreign->volatilities(),
                    foreign->volatilities_dates(), volatilities_dates);
    matrix<double> rates(n, n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j <= i; ++j)
            rates(i, j) = rates(j, i) = i >= nd && j < nd ? -correlation(j, i) : correlation(i, j);
    return std::make_shared<parameter_markovian_hjm const>(decays, volatilities, rates, decays_dates,
                                                           volatilities_dates, domestic->day_convention(),
                                                           domestic->model_type());
}
}  // namespace quvira
