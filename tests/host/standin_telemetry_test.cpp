/*
 * standin_telemetry_test.cpp - the stand-in telemetry answers every read by
 * the text of the name asked, whatever the order of the names, the address
 * they come from or what was read before: its quick roads (the name after
 * the last one found, the lookup by length and last characters) never
 * answer for another name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "keshisp_standin.h"

namespace
{

namespace ks = keshisp_standin;

class StandInTelemetryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ks::reset();
        /* Every name gets its own value: its index. */
        for (std::size_t i = 0; i < ks::all_names().size(); ++i)
            ks::set_value(ks::all_names()[i], double(i));
    }
    void TearDown() override { ks::reset(); }

    static std::int32_t read(const char *name, double &value)
    {
        return ks::channel()->TAVRI_GetKeshISPVal(name, &value);
    }
};

/* Names asked in the stored order, in reverse and in random orders, each
 * from a fresh copy at a new address: every read gives its own value. */
TEST_F(StandInTelemetryTest, EveryOrderAndEveryAddressGivesTheNamedValue)
{
    const std::vector<std::string> &names = ks::all_names();
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        if (round == 1)
            std::reverse(order.begin(), order.end());
        else if (round > 1)
            std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) {
            const std::string copy = names[i];
            double value = -1.0;
            ASSERT_EQ(read(copy.c_str(), value), 0) << copy;
            EXPECT_EQ(value, double(i)) << copy << " in round " << round;
        }
    }
}

/* A caller that keeps one buffer and writes the next name into it, the same
 * address every time, gets each name's own value; so does a caller whose
 * names are prefixes, extensions or one-letter changes of real ones, which
 * are not found. */
TEST_F(StandInTelemetryTest, ABufferRewrittenInPlaceAndNearMissesAreJudgedByTheirText)
{
    char buffer[64];
    double value = -1.0;
    const std::vector<std::string> &names = ks::all_names();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::strcpy(buffer, names[i].c_str());
            ASSERT_EQ(read(buffer, value), 0);
            EXPECT_EQ(value, double(i));
        }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string &name = names[i];
        /* Found first, so that the next read tries this item first. */
        ASSERT_EQ(read(name.c_str(), value), 0);
        const std::string prefix = name.substr(0, name.size() - 1);
        const std::string longer = name + "X";
        std::string changed = name;
        changed[changed.size() / 2] ^= 1;
        for (const std::string *near :
             {&prefix, &longer, static_cast<const std::string *>(&changed)}) {
            ASSERT_EQ(read(names[(i + 18) % names.size()].c_str(), value), 0);
            EXPECT_EQ(read(near->c_str(), value), 1) << *near;
        }
    }
    EXPECT_EQ(read("", value), 1);
    EXPECT_EQ(read(nullptr, value), -2);
}

/* Values set in any order replace the value of their own name only;
 * unreadable names keep their status; a name with a zero character inside
 * (which no reader could ask for) is refused. */
TEST_F(StandInTelemetryTest, SettingInAnyOrderChangesOnlyTheNamedValue)
{
    const std::vector<std::string> &names = ks::all_names();
    for (std::size_t step = 0; step < names.size(); ++step) {
        const std::size_t i = (step * 7) % names.size();
        ks::set_value(names[i], 100.0 + double(i));
    }
    ks::set_unreadable(names[3], 5);
    double value = -1.0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == 3) {
            EXPECT_EQ(read(names[i].c_str(), value), 5);
            continue;
        }
        ASSERT_EQ(read(names[i].c_str(), value), 0);
        EXPECT_EQ(value, 100.0 + double(i));
    }
    EXPECT_THROW(ks::set_value(std::string("CDT_PS_PDInertPosX\0Y", 20), 1.0),
                 std::invalid_argument);
    ks::set_value("AB", 1.0);
    EXPECT_EQ(read("A", value), 1);
    ASSERT_EQ(read("AB", value), 0);
    EXPECT_EQ(value, 1.0);
}

/* A host setting the values in another order than the plug-in reads them
 * (position and velocity interleaved, the attitude before the time tags)
 * leaves the reader's guess alone: after the first round teaches the read
 * order and the second the step from its last name back to its first, every read of a round is
 * answered by the first item tried, and gives its own value.  A reader that changes its order
 * misses where it changed, and is found all the same. */
TEST_F(StandInTelemetryTest, TheReadersGuessFollowsTheReadOrderWhateverTheSetOrder)
{
    const std::vector<std::string> &names = ks::all_names();
    /* The plug-in's order: time tags, position, velocity, LVLH, J2000, Sun. */
    std::vector<const char *> read_order = {ks::COARSE_TIME_TAG, ks::FINE_TIME_TAG};
    for (const char *const *block : {ks::POSITION, ks::VELOCITY})
        for (int i = 0; i < 3; ++i)
            read_order.push_back(block[i]);
    for (const char *const *block : {ks::LVLH_QUAT, ks::J2000_QUAT})
        for (int i = 0; i < 4; ++i)
            read_order.push_back(block[i]);
    for (int i = 0; i < 3; ++i)
        read_order.push_back(ks::SOLAR_LOS[i]);
    std::vector<std::string> set_order;
    for (const char *const *block : {ks::LVLH_QUAT, ks::J2000_QUAT})
        for (int i = 0; i < 4; ++i)
            set_order.emplace_back(block[i]);
    for (int i = 0; i < 3; ++i) {
        set_order.emplace_back(ks::VELOCITY[i]);
        set_order.emplace_back(ks::POSITION[i]);
    }
    for (int i = 2; i >= 0; --i)
        set_order.emplace_back(ks::SOLAR_LOS[i]);
    set_order.emplace_back(ks::FINE_TIME_TAG);
    set_order.emplace_back(ks::COARSE_TIME_TAG);
    ASSERT_EQ(read_order.size(), names.size());
    ASSERT_EQ(set_order.size(), names.size());

    auto value_of = [&](const std::string &name, int round) {
        const auto at = std::find(names.begin(), names.end(), name) - names.begin();
        return 1000.0 * round + double(at);
    };
    double value = -1.0;
    for (int round = 0; round < 4; ++round) {
        for (const std::string &name : set_order)
            ks::set_value(name, value_of(name, round));
        const std::int64_t misses = ks::read_misses();
        for (const char *name : read_order) {
            ASSERT_EQ(read(name, value), 0) << name;
            EXPECT_EQ(value, value_of(name, round)) << name << " in round " << round;
        }
        if (round > 1) {
            EXPECT_EQ(ks::read_misses() - misses, 0) << "round " << round;
        }
    }
    /* Velocity read before position: two changes of order, two misses
     * where the order changed, then a third where position follows. */
    const std::int64_t misses = ks::read_misses();
    std::vector<const char *> changed = read_order;
    std::rotate(changed.begin() + 2, changed.begin() + 5, changed.begin() + 8);
    for (const char *name : changed) {
        ASSERT_EQ(read(name, value), 0) << name;
        EXPECT_EQ(value, value_of(name, 3)) << name;
    }
    EXPECT_EQ(ks::read_misses() - misses, 3);
}

} // namespace
