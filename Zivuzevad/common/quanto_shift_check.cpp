#include "Zivuzevad/common/quanto_shift_check.h"

#include <cmath>

#include "Core/check_message.h"
#include "Core/warning.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx.h"

namespace quvira
{
namespace
{
// The FX diffusions read the foreign curve from the second diffusion's view.
constexpr size_t foreign_rate = 1;

double largest_correlation(matrix<double> const& correlation, size_t rows, size_t row_count, size_t columns,
                           size_t column_count)
{
    double largest = 0.0;
    for (size_t i = rows; i < rows + row_count; ++i)
        for (size_t j = columns; j < columns + column_count; ++j)
            largest = std::fmax(largest, std::fabs(correlation(i, j)));
    return largest;
}

bool shifts_anything(change_of_measure const& measure, size_t factors, size_t steps)
{
    for (size_t k = 1; k < steps; ++k)
        for (size_t i = 0; i < factors; ++i)
            if (measure.row_dot(k, i) != 0.0)
                return true;
    return false;
}
}  // namespace

void warn_missing_quanto_shifts(std::vector<std::shared_ptr<diffusion const>> const&         diffusions,
                                std::vector<std::shared_ptr<change_of_measure const>> const& change_of_measures,
                                matrix<double> const& correlation, std::vector<size_t> const& factor_offsets,
                                size_t steps)
{
    if (diffusions.size() <= foreign_rate)
        return;
    size_t const foreign_factors = diffusions[foreign_rate]->number_of_factors();
    bool const   shifted = shifts_anything(*change_of_measures[foreign_rate], foreign_factors, steps);
    for (size_t j = foreign_rate + 1; j < diffusions.size() && !shifted; ++j)
    {
        if (dynamic_cast<diffusion_fx const*>(diffusions[j].get()) == nullptr)
            continue;
        double const rho = largest_correlation(correlation, factor_offsets[foreign_rate], foreign_factors,
                                               factor_offsets[j], diffusions[j]->number_of_factors());
        if (rho > 0.0)
            Warning::warn(SourceLocation{"simulation_manager", "Zivuzevad/common/quanto_shift_check", __LINE__},
                          make_check_message("diffusion ", j, " (FX) is correlated up to ", rho,
                                             " with its foreign rate, diffusion ", foreign_rate,
                                             ", whose change of measure shifts nothing: the foreign rate stays under "
                                             "its own measure and foreign prices in the numeraire currency are "
                                             "biased; see change_of_measure.h for the quanto shift"),
                          false);
    }
}
}  // namespace quvira
