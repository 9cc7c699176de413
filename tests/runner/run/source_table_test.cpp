/*
 * source_table_test.cpp - the table of telemetry sources: the options of
 * each source choose its row, the row's word on the truth is the feed's,
 * and the fresh copy a run begun again at frame 0 takes is the same kind
 * of feed giving the same rows as the first.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "model/telemetry_row.h"
#include "run/source_table.h"
#include "run/telemetry_source.h"

using namespace tavri_run;

namespace
{

/* A recording of three rows: position x alone readable. */
std::string write_recording()
{
    char path[] = "/tmp/source_table_test_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const std::string text =
        std::string("time,") + channel_name(Channel::pos_x) + "\n0,6700000\n1,6700001\n2,6700002\n";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
}

struct SourceCase {
    const char *name;
    const char *option; /* the row the options must choose */
    void (*set)(Options &o, const std::string &recording);
};

const SourceCase SOURCE_CASES[] = {
    {"Simulation", "", [](Options &o, const std::string &) { o.epoch_ms = 1575914400000; }},
    {"Replay", "--telemetry",
     [](Options &o, const std::string &recording) { o.telemetry = recording; }},
    {"ElementSet", "--elements",
     [](Options &o, const std::string &) {
         o.tle = TAVRI_SOURCE_DATA "/iss.txt";
         o.epoch_ms = 1798005600000; /* 2026-12-23T06:00Z, near the set's epoch */
     }},
    {"Ephemeris", "--ephemeris",
     [](Options &o, const std::string &) {
         o.ephemeris = TAVRI_SOURCE_DATA "/iss-sample-oem.txt";
     }},
};

void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.name;
}

/* The rows a feed gives over the first frames (time and position x). */
std::vector<double> first_rows(TelemetryFeed &feed, const Options &o, std::int64_t frames)
{
    std::vector<double> rows;
    for (std::int64_t k = 0; k < frames && k < 300; ++k)
        if (const TelemetryRow *row = feed.advance(static_cast<double>(k) / o.rate)) {
            rows.push_back(row->time);
            rows.push_back(row->value[Channel::pos_x]);
        }
    return rows;
}

class SourceTable : public testing::TestWithParam<SourceCase>
{
};

TEST_P(SourceTable, ChoosesTheRowAndBeginsAgainWithTheSameKindOfFeed)
{
    const SourceCase &c = GetParam();
    const std::string recording = write_recording();
    Options o;
    o.quiet = true;
    o.duration = 10.0;
    c.set(o, recording);
    const SourceRow &row = chosen_source(o);
    EXPECT_STREQ(row.option, c.option);

    TelemetrySource source;
    std::string error;
    ASSERT_TRUE(source.open(o, error)) << error;
    o.epoch_ms = source.epoch_ms(o);
    std::int64_t frames = 0;
    ASSERT_TRUE(source.frames(o, frames, error)) << error;
    TelemetryFeed *first = source.feed(o, frames, error);
    ASSERT_NE(first, nullptr) << error;
    /* The row says "none" exactly when the feed knows no truth. */
    EXPECT_EQ(first->truth() == nullptr, std::strncmp(row.truth, "none", 4) == 0) << row.truth;
    const std::type_index first_kind = typeid(*first);
    const std::vector<double> first_given = first_rows(*first, o, frames);
    ASSERT_FALSE(first_given.empty());

    ASSERT_TRUE(source.can_begin_again());
    TelemetryFeed *fresh = source.fresh_feed(o, frames, error);
    ASSERT_NE(fresh, nullptr) << error;
    EXPECT_EQ(std::type_index(typeid(*fresh)), first_kind);
    EXPECT_EQ(first_rows(*fresh, o, frames), first_given);
    std::remove(recording.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceTable, testing::ValuesIn(SOURCE_CASES),
                         [](const testing::TestParamInfo<SourceCase> &info) {
                             return std::string(info.param.name);
                         });

/* Every row can be made, and only the last is chosen by any options. */
TEST(SourceTable, EveryRowMakesAKindAndTheLastIsTheDefault)
{
    ASSERT_GT(SOURCE_COUNT, 0);
    for (int i = 0; i < SOURCE_COUNT; ++i)
        EXPECT_NE(SOURCE_TABLE[i].make(), nullptr) << SOURCE_TABLE[i].option;
    const Options plain;
    EXPECT_EQ(&chosen_source(plain), &SOURCE_TABLE[SOURCE_COUNT - 1]);
    EXPECT_FALSE(SOURCE_TABLE[0].chosen(plain));
}

} // namespace
