#include <gtest/gtest.h>

#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/record_test_support.h"
#include "parameter_fixtures.h"

namespace quvira
{
namespace
{
using namespace testing;

std::vector<double> values(matrix<double> const& m)
{
    return {m.begin(), m.end()};
}

// get then set leaves a set with symmetric input unchanged, for every class.
TEST(ParameterPacking, GetThenSetIsTheIdentity)
{
    auto const                 shared = hjm(2, 3, 2);
    parameter_black_karasinski bk(hjm(2, 1, 1), {0.1, 0.2}, dates(2), 1, 1);
    parameter_cheyette         cheyette(shared, counting(2, 2, -50.0), dates(2), -5.0);
    parameter_extended_cir     cir(counting(1, 2, 1.0), counting(2, 2, 101.0), counting(1, 2, 201.0), correlation(2),
                                   dates(1), dates(2), dates(1), act365());
    parameter_lognormal        lognormal(counting(2, 3, 101.0), correlation(3), dates(2), act365());
    for (aad_state_parameters_manager* p :
         std::initializer_list<aad_state_parameters_manager*>{shared.get(), &bk, &cheyette, &cir, &lognormal})
    {
        std::vector<double> const before = packed(*p);
        EXPECT_EQ(p->set_state_parameters(before.data()), before.size());
        EXPECT_EQ(packed(*p), before);
    }
}

TEST(ParameterPacking, MarkovianHjmReadsMembersBackWithASymmetricUnitCorrelation)
{
    matrix<double>          asymmetric = counting(3, 3, 0.0);  // diagonal 0, 4, 8; (1,0) = 3 but (0,1) = 1
    parameter_markovian_hjm p(counting(1, 3, 1.0), counting(2, 3, 101.0), asymmetric, dates(1), dates(2), act365(),
                              PIECEWISE_DECAY);
    EXPECT_EQ(p.model_type(), PIECEWISE_DECAY);
    std::vector<double> state = packed(p);
    EXPECT_EQ(std::vector<double>(state.end() - 3, state.end()), (std::vector<double>{3, 6, 7}));

    for (double& v : state)
        v = -v;
    p.set_state_parameters(state.data());
    EXPECT_EQ(values(p.decays()), (std::vector<double>{-1, -2, -3}));
    EXPECT_EQ(values(p.volatilities()), (std::vector<double>{-101, -102, -103, -104, -105, -106}));
    EXPECT_EQ(values(p.correlation()), (std::vector<double>{1, -3, -6, -3, 1, -7, -6, -7, 1}));
}

TEST(ParameterPacking, OneFactorHjmStillGetsAUnitDiagonal)
{
    parameter_markovian_hjm p(counting(1, 1, 1.0), counting(1, 1, 2.0), matrix<double>{{0.3}}, dates(1), dates(1),
                              act365(), MEAN_REVERSION_SPEED);
    std::vector<double>     state = packed(p);
    EXPECT_EQ(state, (std::vector<double>{1, 2}));
    p.set_state_parameters(state.data());
    EXPECT_EQ(p.correlation()(0, 0), 1.0);
}

TEST(ParameterPacking, LognormalKeepsItsDiagonal)
{
    matrix<double> c = correlation(3);
    for (size_t i = 0; i < 3; ++i)
        c(i, i) = 0.9;
    parameter_lognormal p(counting(1, 3, 1.0), c, dates(1), act365());
    std::vector<double> state = {-1, -2, -3, 0.5, 0.6, 0.7};
    EXPECT_EQ(p.set_state_parameters(state.data()), 6u);
    EXPECT_EQ(values(p.volatilities()), (std::vector<double>{-1, -2, -3}));
    EXPECT_EQ(values(p.correlation()), (std::vector<double>{0.9, 0.5, 0.6, 0.5, 0.9, 0.7, 0.6, 0.7, 0.9}));
}

TEST(ParameterPacking, HoldersOfOneHjmSetSeeEachOthersWrites)
{
    auto const                 shared = hjm(1, 1, 1);
    parameter_black_karasinski first(shared, {0.1}, dates(1), 1, 1);
    parameter_black_karasinski second(shared, {0.2, 0.3}, dates(2), 1, 1);
    std::vector<double>        state = {7.0, 8.0, 0.4};
    first.set_state_parameters(state.data());
    EXPECT_EQ(second.decay(), 7.0);
    EXPECT_EQ(second.parameters()->volatilities()(0, 0), 8.0);
    EXPECT_EQ(first.levels_parameter(), (std::vector<double>{0.4}));
    EXPECT_EQ(second.levels_parameter(), (std::vector<double>{0.2, 0.3}));

}

// A Cheyette set takes the caller's HJM set read-only: it writes the HJM block into a copy of its own,
// which parameters() names for the set's whole life, and the caller's set and other holders keep theirs.
TEST(ParameterPacking, CheyetteSetsWriteIntoTheirOwnCopyOfTheHjmSet)
{
    std::shared_ptr<parameter_markovian_hjm const> const pair = hjm(1, 1, 2);
    std::vector<double> const                            original = packed(*pair);
    parameter_cheyette a(pair, counting(1, 2, 0.0), dates(1), 0.0);
    parameter_cheyette b(pair, counting(1, 2, 0.0), dates(1), 0.0);
    EXPECT_NE(a.parameters(), pair);
    EXPECT_NE(a.parameters(), b.parameters());
    EXPECT_EQ(packed(*a.parameters()), original);

    auto const* const   held           = a.parameters().get();
    std::vector<double> cheyette_state = {1, 2, 3, 4, 0.25, 5, 6, 7};
    a.set_state_parameters(cheyette_state.data());
    EXPECT_EQ(a.parameters().get(), held);
    EXPECT_EQ(packed(*a.parameters()), (std::vector<double>{1, 2, 3, 4, 0.25}));
    EXPECT_EQ(packed(a), cheyette_state);
    EXPECT_EQ(packed(*pair), original);
    EXPECT_EQ(packed(*b.parameters()), original);
    EXPECT_EQ(a.long_term_skew_level(), 7.0);

    // A set as the readers hand it out builds a Cheyette set.
    auto const path = test::temp_path("held_hjm.json");
    parameter_markovian_hjm::write_to_json(path, pair);
    parameter_cheyette const from_file(parameter_markovian_hjm::read_from_json(path), counting(1, 2, 0.0), dates(1),
                                       0.0);
    EXPECT_EQ(packed(*from_file.parameters()), original);
}

// A block resized after layout (through the non-const accessors or by the levels' writer) fails the
// count check before the caller's buffer or the members are touched.
TEST(ParameterPacking, ResizedBlockFailsBeforeTouchingAnything)
{
    parameter_extended_cir p(counting(1, 2, 1.0), counting(1, 2, 3.0), counting(1, 2, 5.0), correlation(2), dates(1),
                             dates(1), dates(1), act365());
    p.shifts().resize(3, 2);
    p.mean_reversion_speeds()(0, 1) = 9.0;  // values may change in place
    std::vector<double> buffer(p.state_parameters_size(), -1.0);
    std::string const   message = "Expected offset == state_parameters_size() to be true, but got false.  expect size "
                                  "parameter 6 while provided 10";
    expect_failure([&] { p.get_state_parameters(buffer.data()); },
                   {"get_state_parameters", "Zivuzevad/parameters/parameter_extended_cir", 181, message});
    EXPECT_EQ(buffer, std::vector<double>(6, -1.0));
    expect_failure([&] { p.set_state_parameters(buffer.data()); },
                   {"set_state_parameters", "Zivuzevad/parameters/parameter_extended_cir", 208, message});
    EXPECT_EQ(values(p.mean_reversion_speeds()), (std::vector<double>{1, 9}));

}

TEST(ParameterPacking, BlackKarasinskiAccessors)
{
    auto const                 set = hjm(1, 1, 1);
    parameter_black_karasinski p(set, {0.1, 0.2, 0.3}, dates(3), -1, 12);
    EXPECT_EQ(p.parameters(), set);
    EXPECT_EQ(p.number_of_factors(), 1u);
    EXPECT_EQ(p.decay(), 1.0);
    EXPECT_EQ(&p.correlation(), &set->correlation());
    EXPECT_EQ(p.time_step_in_days(), 65535u);  // a negative count reads as a large one
    EXPECT_EQ(p.number_of_roots(), 12u);
    std::vector<datetime> const d = dates(3);
    EXPECT_EQ(p.levels_parameter_offset(d[0] - 1.0), 0u);
    EXPECT_EQ(p.levels_parameter_offset(d[1]), 1u);
    EXPECT_EQ(p.levels_parameter_offset(d[1] + 1.0), 1u);
    EXPECT_EQ(p.levels_parameter_offset(d[2] + 100.0), 2u);
}
}  // namespace
}  // namespace quvira
