/*
 * oem_test.cpp - the orbit ephemeris reader and its interpolation against
 * orbits the tests write themselves: a J2 orbit integrated at 1 s steps
 * (tests/support/oem_reference.h), written at the ISS files' 240 s
 * spacing in KVN and XML, in each time scale and frame through ERFA's own
 * calls, read back and interpolated at every second against the
 * integration.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "feeds/oem_reader.h"
#include "oem_reference.h"
#include "oem_text_writer.h"

using namespace tavri_run;

namespace
{

using oem_reference::epoch_text;
using oem_reference::tt_seconds;

/* The run's calendar start: 2027-01-02 00:00 UTC. */
constexpr int YEAR = 2027, MONTH = 1, DAY = 2;
constexpr int SPACING = 240;   /* s between states, as the ISS files */
constexpr int SPAN = 6 * 3600; /* s of the written orbit */

struct Written {
    std::string scale = "UTC", frame = "EME2000";
    std::vector<std::pair<std::string, std::string>> extra_metadata;
    int year = YEAR, month = MONTH, day = DAY;
};

/* A segment of the orbit's states every SPACING s from first to last (s). */
OemTextSegment segment_of(const std::vector<OrbitState> &orbit, int first, int last,
                          const Written &w)
{
    OemTextSegment s;
    s.metadata = {{"OBJECT_NAME", "ISS"},
                  {"OBJECT_ID", "1998-067-A"},
                  {"CENTER_NAME", "EARTH"},
                  {"REF_FRAME", w.frame},
                  {"TIME_SYSTEM", w.scale},
                  {"START_TIME", epoch_text(w.year, w.month, w.day, first, w.scale)},
                  {"STOP_TIME", epoch_text(w.year, w.month, w.day, last, w.scale)}};
    for (const auto &kv : w.extra_metadata)
        s.metadata.push_back(kv);
    for (int t = first; t <= last; t += SPACING) {
        OemTextState x;
        x.epoch = epoch_text(w.year, w.month, w.day, t, w.scale);
        double m[3][3];
        oem_reference::j2000_to_frame(w.frame, tt_seconds(w.year, w.month, w.day, t), m);
        const OrbitState &o = orbit[static_cast<std::size_t>(t)];
        for (int i = 0; i < 3; ++i) {
            x.r[i] = (m[i][0] * o.r[0] + m[i][1] * o.r[1] + m[i][2] * o.r[2]) / 1000.0;
            x.v[i] = (m[i][0] * o.v[0] + m[i][1] * o.v[1] + m[i][2] * o.v[2]) / 1000.0;
        }
        s.states.push_back(x);
    }
    return s;
}

const std::vector<OrbitState> &plain_orbit()
{
    static const std::vector<OrbitState> orbit = oem_reference::orbit(SPAN);
    return orbit;
}

double distance(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

struct Errors {
    double position = 0.0, velocity = 0.0; /* largest, m and m/s */
    int compared = 0;
};

/* The interpolated states at every whole second from first to last
 * against the orbit. */
Errors compare(const OemEphemeris &e, const std::vector<OrbitState> &orbit, int first, int last,
               const Written &w = {})
{
    Errors out;
    for (int t = first; t <= last; ++t) {
        OrbitState s;
        if (!e.state_at(tt_seconds(w.year, w.month, w.day, t), s)) {
            ADD_FAILURE() << "no state at " << t << " s";
            return out;
        }
        const OrbitState &o = orbit[static_cast<std::size_t>(t)];
        out.position = std::fmax(out.position, distance(s.r, o.r));
        out.velocity = std::fmax(out.velocity, distance(s.v, o.v));
        ++out.compared;
    }
    return out;
}

bool read_both(const OemTextMessage &m, OemEphemeris &kvn, OemEphemeris &xml)
{
    std::string error;
    const bool k = read_oem_text(oem_kvn_text(m), kvn, error);
    EXPECT_TRUE(k) << "KVN: " << error;
    const bool x = read_oem_text(oem_xml_text(m), xml, error);
    EXPECT_TRUE(x) << "XML: " << error;
    EXPECT_FALSE(kvn.xml);
    EXPECT_TRUE(xml.xml);
    return k && x;
}

// ---- the methods at 240 s ----

struct MethodCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> metadata;
    /* Bounds of the largest position error (m) over six hours at 1 s:
     * measured, with a margin of about 20 %; the lower bound shows the
     * method is the one asked for (the next better one is far below it). */
    double position_low, position_high;
    double velocity_high; /* m/s */
    /* Bound of the largest position error (m) away from the span's ends,
     * the windows centred: measured, with about 20 % margin. */
    double inner_high;
};

class OemMethodTest : public ::testing::TestWithParam<MethodCase>
{
};

TEST_P(OemMethodTest, InterpolatesTheOrbitAtEverySecond)
{
    const MethodCase &c = GetParam();
    Written w;
    w.extra_metadata = c.metadata;
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, SPAN, w));
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    for (const OemEphemeris *e : {&kvn, &xml}) {
        const Errors err = compare(*e, plain_orbit(), 0, SPAN);
        /* Away from the span's ends, where every window is centred. */
        const Errors inner = compare(*e, plain_orbit(), 2 * SPACING, SPAN - 2 * SPACING);
        std::printf("%s (%s): largest error %.6f m, %.9f m/s over %d s; %.6f m inside\n", c.name,
                    e->xml ? "XML" : "KVN", err.position, err.velocity, err.compared,
                    inner.position);
        EXPECT_LE(inner.position, c.inner_high) << c.name;
        EXPECT_EQ(err.compared, SPAN + 1);
        EXPECT_GE(err.position, c.position_low) << c.name;
        EXPECT_LE(err.position, c.position_high) << c.name;
        EXPECT_LE(err.velocity, c.velocity_high) << c.name;
    }
}

/* Figures measured here, largest over six hours at every second, and
 * inside (beyond two spacings from the ends, where the windows are
 * centred); the file's 9 decimals of km are 1e-6 m, far below every bound:
 * Hermite of 4 states (the default) 8.4 mm (3.3 mm inside) and 0.14 mm/s,
 * of 3 states (degree 5) 0.60 m (0.57 m); Lagrange of 4 states 1.54 km
 * (0.87 km); linear 62.4 km.  A window one state off centre takes the
 * inside figures to those of the ends (or, linear, to 497 km). */
INSTANTIATE_TEST_SUITE_P(
    Methods, OemMethodTest,
    ::testing::Values(
        MethodCase{"Hermite 4 states, the default", {}, 0.0, 0.010, 1.8e-4, 0.004},
        MethodCase{"Hermite degree 7",
                   {{"INTERPOLATION", "HERMITE"}, {"INTERPOLATION_DEGREE", "7"}},
                   0.0,
                   0.010,
                   1.8e-4,
                   0.004},
        MethodCase{"Hermite degree 5",
                   {{"INTERPOLATION", "HERMITE"}, {"INTERPOLATION_DEGREE", "5"}},
                   0.1,
                   0.72,
                   0.011,
                   0.69},
        MethodCase{"Lagrange degree 3",
                   {{"INTERPOLATION", "LAGRANGE"}, {"INTERPOLATION_DEGREE", "3"}},
                   1000.0,
                   1850.0,
                   2.2,
                   1040.0},
        MethodCase{"linear", {{"INTERPOLATION", "LINEAR"}}, 50000.0, 75000.0, 85.0, 75000.0}),
    [](const auto &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// ---- time scales and frames ----

struct ScaleFrameCase {
    const char *name;
    const char *scale, *frame;
    int year, month, day; /* the orbit's start, 00:00 UTC */
};

class OemScaleFrameTest : public ::testing::TestWithParam<ScaleFrameCase>
{
};

TEST_P(OemScaleFrameTest, StatesComeBackInJ2000AtTheirUtcInstants)
{
    const ScaleFrameCase &c = GetParam();
    Written w;
    w.scale = c.scale, w.frame = c.frame;
    w.year = c.year, w.month = c.month, w.day = c.day;
    const int span = 2 * 3600;
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, span, w));
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    for (const OemEphemeris *e : {&kvn, &xml}) {
        const Errors err = compare(*e, plain_orbit(), 0, span, w);
        /* The Hermite error (3 mm) and the epochs' microsecond (8 mm at
         * 7.7 km/s): a second off in the scale's offset would be 7.7 km, a
         * frame's rotation left out 0.8 m (the bias) to 100 km (TEME). */
        EXPECT_LE(err.position, 0.02) << c.name << (e->xml ? " XML" : " KVN");
        EXPECT_EQ(err.compared, span + 1);
        /* Each state's instant on its own: the epochs carry microseconds,
         * so a scale's offset wrong by TDB - TT (1.7 ms at most) shows. */
        const std::vector<OemState> &states = e->segments.at(0).states;
        ASSERT_EQ(states.size(), static_cast<std::size_t>(span / SPACING + 1));
        double worst = 0.0;
        for (std::size_t k = 0; k < states.size(); ++k)
            worst = std::fmax(
                worst, std::fabs(states[k].tt - tt_seconds(w.year, w.month, w.day,
                                                           static_cast<double>(k) * SPACING)));
        EXPECT_LE(worst, 1.5e-6) << c.name << ": the epochs' instants";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScalesAndFrames, OemScaleFrameTest,
    ::testing::Values(ScaleFrameCase{"UTC_EME2000", "UTC", "EME2000", YEAR, MONTH, DAY},
                      ScaleFrameCase{"TAI", "TAI", "EME2000", YEAR, MONTH, DAY},
                      ScaleFrameCase{"TT", "TT", "EME2000", YEAR, MONTH, DAY},
                      ScaleFrameCase{"GPS", "GPS", "EME2000", YEAR, MONTH, DAY},
                      ScaleFrameCase{"TDB", "TDB", "EME2000", YEAR, MONTH, DAY},
                      ScaleFrameCase{"GCRF", "UTC", "GCRF", YEAR, MONTH, DAY},
                      ScaleFrameCase{"ICRF", "UTC", "ICRF", YEAR, MONTH, DAY},
                      ScaleFrameCase{"TEME", "UTC", "TEME", YEAR, MONTH, DAY},
                      ScaleFrameCase{"TEME_in_TT", "TT", "TEME", YEAR, MONTH, DAY},
                      /* 2016-12-31 ends in a leap second: the UTC epochs
                       * step over 23:59:60. */
                      ScaleFrameCase{"UTC_across_a_leap_second", "UTC", "EME2000", 2016, 12, 31}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OemScaleFrame, TheLeapSecondItselfIsAnEpoch)
{
    /* 23:59:60.5 UTC on 2016-12-31 is 0.5 s of TAI before 2017-01-01
     * 00:00:00 UTC. */
    CalendarTime t;
    std::string error;
    ASSERT_TRUE(parse_ccsds_epoch("2016-12-31T23:59:60.5", t, error)) << error;
    double tt, midnight;
    ASSERT_TRUE(tt_seconds_of(t, TimeScale::utc, tt));
    ASSERT_TRUE(parse_ccsds_epoch("2017-01-01T00:00:00", t, error)) << error;
    ASSERT_TRUE(tt_seconds_of(t, TimeScale::utc, midnight));
    EXPECT_NEAR(midnight - tt, 0.5, 1e-6);
    EXPECT_NEAR(midnight, tt_seconds(2017, 1, 1, 0.0), 1e-6);
    /* The day-of-year form is the same instant. */
    ASSERT_TRUE(parse_ccsds_epoch("2017-001T00:00:00.000Z", t, error)) << error;
    double same;
    ASSERT_TRUE(tt_seconds_of(t, TimeScale::utc, same));
    EXPECT_EQ(same, midnight);
}

// ---- segments and ignitions ----

TEST(OemSegments, NeverInterpolatedAcrossTheirBoundary)
{
    /* The second segment is an orbit 10 m/s faster from 3 h on: a window
     * taking states of both would be off by kilometres. */
    const int boundary = 3 * 3600;
    const std::vector<OrbitState> after = oem_reference::orbit(SPAN, boundary, 10.0);
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, boundary, Written{}));
    m.segments.push_back(segment_of(after, boundary, SPAN, Written{}));
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    for (const OemEphemeris *e : {&kvn, &xml}) {
        ASSERT_EQ(e->segments.size(), 2u);
        const Errors first = compare(*e, plain_orbit(), boundary - 1200, boundary - 1);
        const Errors second = compare(*e, after, boundary + 1, boundary + 1200);
        /* At a segment's ends the window is one-sided: 7.2 mm measured,
         * against 8.4 mm inside; kilometres if it took the other's states. */
        EXPECT_LE(first.position, 0.010);
        EXPECT_LE(second.position, 0.010);
    }
}

/* The ignition summary as the ISS files write it. */
std::vector<std::string> event_summary(const std::string &ignition)
{
    return {"TRAJECTORY EVENT SUMMARY:",
            "",
            "|       EVENT        |       TIG        | ORB |   DV    |   HA    |   HP    |",
            "|                    |       GMT        |     |   M/S   |   KM    |   KM    |",
            "GMT 002 ISS Reboost   " + ignition + "  1.0  425.4  406.2",
            "",
            "END OF TRAJECTORY EVENT SUMMARY"};
}

TEST(OemIgnitions, AListedIgnitionSplitsTheInterpolation)
{
    /* 1 m/s at 03:02:10 UTC, 130 s after a state and 110 s before the
     * next. */
    const int ignition = 3 * 3600 + 130;
    const std::vector<OrbitState> orbit = oem_reference::orbit(SPAN, ignition, 1.0);
    OemTextMessage listed;
    listed.header_comments = event_summary("002:03:02:10.000");
    listed.segments.push_back(segment_of(orbit, 0, SPAN, Written{}));
    OemTextMessage unlisted = listed;
    unlisted.header_comments.clear();

    OemEphemeris kvn, xml, plain_kvn, plain_xml;
    ASSERT_TRUE(read_both(listed, kvn, xml));
    ASSERT_TRUE(read_both(unlisted, plain_kvn, plain_xml));
    ASSERT_EQ(kvn.events.size(), 1u);
    EXPECT_NEAR(kvn.events[0].tt, tt_seconds(YEAR, MONTH, DAY, ignition), 1e-6);
    ASSERT_EQ(xml.events.size(), 1u);
    EXPECT_EQ(xml.events[0].tt, kvn.events[0].tt);

    /* Ten minutes either side of the ignition. */
    const Errors split = compare(kvn, orbit, ignition - 600, ignition + 600);
    const Errors split_xml = compare(xml, orbit, ignition - 600, ignition + 600);
    const Errors across = compare(plain_kvn, orbit, ignition - 600, ignition + 600);
    std::printf("1 m/s ignition: largest error %.3f m split there, %.3f m interpolated across\n",
                split.position, across.position);
    /* Measured: 0.38 m split (the windows beside the ignition reach
     * past their last state by up to 130 s), 26.3 m across it. */
    EXPECT_LE(split.position, 0.5);
    EXPECT_EQ(split_xml.position, split.position);
    EXPECT_GE(across.position, 10.0);
    /* Away from the ignition the split changes nothing: the Hermite
     * figure of a plain orbit. */
    EXPECT_LE(compare(kvn, orbit, 0, ignition - 3 * SPACING).position, 0.010);
    EXPECT_LE(compare(kvn, orbit, ignition + 3 * SPACING, SPAN).position, 0.010);
}

TEST(OemIgnitions, ARepeatedEpochIsASplit)
{
    /* The state before and the state after an impulse at a state's epoch,
     * both written: each side uses only its own. */
    const int ignition = 3 * 3600;
    const std::vector<OrbitState> orbit = oem_reference::orbit(SPAN, ignition, 1.0);
    std::vector<OrbitState> before = orbit;
    const std::vector<OrbitState> plain = plain_orbit();
    OemTextMessage m;
    OemTextSegment s = segment_of(orbit, 0, SPAN, Written{});
    OemTextSegment pre = segment_of(plain, 0, ignition, Written{});
    /* The state at the ignition before the impulse, then after it. */
    const std::size_t at = ignition / SPACING;
    s.states.insert(s.states.begin() + static_cast<std::ptrdiff_t>(at), pre.states.back());
    m.segments.push_back(s);
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    EXPECT_LE(compare(kvn, plain, ignition - 600, ignition - 1).position, 1.0);
    EXPECT_LE(compare(kvn, orbit, ignition, ignition + 600).position, 1.0);
    EXPECT_EQ(kvn.segments[0].stretches.size(), 2u);
}

// ---- the useable span ----

TEST(OemUseable, OnlyInsideTheUseableSpan)
{
    Written w;
    w.extra_metadata = {{"USEABLE_START_TIME", epoch_text(YEAR, MONTH, DAY, 600, "UTC")},
                        {"USEABLE_STOP_TIME", epoch_text(YEAR, MONTH, DAY, 3000, "UTC")}};
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 3600, w));
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    OrbitState s;
    EXPECT_FALSE(kvn.state_at(tt_seconds(YEAR, MONTH, DAY, 599.999), s));
    EXPECT_TRUE(kvn.state_at(tt_seconds(YEAR, MONTH, DAY, 600), s));
    EXPECT_TRUE(kvn.state_at(tt_seconds(YEAR, MONTH, DAY, 3000), s));
    EXPECT_FALSE(kvn.state_at(tt_seconds(YEAR, MONTH, DAY, 3000.001), s));
    double gap = 0.0;
    EXPECT_TRUE(
        kvn.covers(tt_seconds(YEAR, MONTH, DAY, 600), tt_seconds(YEAR, MONTH, DAY, 3000), gap));
    EXPECT_FALSE(
        kvn.covers(tt_seconds(YEAR, MONTH, DAY, 600), tt_seconds(YEAR, MONTH, DAY, 3001), gap));
    EXPECT_NEAR(gap, tt_seconds(YEAR, MONTH, DAY, 3000), 1e-6);
    EXPECT_EQ(kvn.useable_text(), "2027-01-02T00:10:00.000 to 2027-01-02T00:50:00.000 UTC");
}

TEST(OemUseable, TheOlderSpellingIsReadWithOneWarning)
{
    Written w;
    w.extra_metadata = {{"USABLE_START_TIME", epoch_text(YEAR, MONTH, DAY, 600, "UTC")},
                        {"USABLE_STOP_TIME", epoch_text(YEAR, MONTH, DAY, 3000, "UTC")}};
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 3600, w));
    OemEphemeris kvn, xml;
    ASSERT_TRUE(read_both(m, kvn, xml));
    ASSERT_EQ(kvn.warnings.size(), 1u);
    EXPECT_NE(kvn.warnings[0].find("USABLE_START_TIME read as the standard's USEABLE_START_TIME"),
              std::string::npos)
        << kvn.warnings[0];
    EXPECT_NEAR(kvn.useable_start(), tt_seconds(YEAR, MONTH, DAY, 600), 1e-6);
    EXPECT_NEAR(xml.useable_stop(), tt_seconds(YEAR, MONTH, DAY, 3000), 1e-6);
}

// ---- refusals ----

/* A small valid KVN message whose lines the cases change. */
std::string small_kvn()
{
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 1200, Written{}));
    return oem_kvn_text(m);
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct RefusalCase {
    const char *name;
    std::string from, to; /* the change to the small message */
    std::string expected; /* the start of the message: "line L, column C: what" */
};

class OemRefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(OemRefusalTest, NamesTheLineAndColumn)
{
    const RefusalCase &c = GetParam();
    OemEphemeris e;
    std::string error;
    EXPECT_FALSE(read_oem_kvn(replaced(small_kvn(), c.from, c.to), e, error)) << c.name;
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.name << ": " << error;
}

/* The small message's lines: 1 CCSDS_OEM_VERS, 2 CREATION_DATE, 3
 * ORIGINATOR, 4 blank, 5 META_START, 6 OBJECT_NAME, 7 OBJECT_ID, 8
 * CENTER_NAME, 9 REF_FRAME, 10 TIME_SYSTEM, 11 START_TIME, 12 STOP_TIME,
 * 13 META_STOP, 14 blank, 15... states. */
INSTANTIATE_TEST_SUITE_P(
    Refusals, OemRefusalTest,
    ::testing::Values(
        RefusalCase{"version", "CCSDS_OEM_VERS = 2.0", "CCSDS_OEM_VERS = 1.0",
                    "line 1, column 18: CCSDS_OEM_VERS 1.0 is not read"},
        RefusalCase{"first keyword", "CCSDS_OEM_VERS = 2.0\n", "",
                    "line 1, column 17: the message must begin with CCSDS_OEM_VERS"},
        RefusalCase{"no originator", "ORIGINATOR = TAVRI TESTS\n", "",
                    "line 4, column 1: the header has no ORIGINATOR"},
        RefusalCase{"unknown header keyword", "ORIGINATOR", "ORIGINATED",
                    "line 3, column 14: unknown header keyword ORIGINATED"},
        RefusalCase{"frame", "REF_FRAME = EME2000", "REF_FRAME = ITRF",
                    "line 9, column 13: REF_FRAME ITRF is not read"},
        RefusalCase{"centre", "CENTER_NAME = EARTH", "CENTER_NAME = MOON",
                    "line 8, column 15: CENTER_NAME MOON: only Earth-centred"},
        RefusalCase{"time system", "TIME_SYSTEM = UTC", "TIME_SYSTEM = UT1",
                    "line 10, column 15: TIME_SYSTEM UT1 is not read"},
        RefusalCase{"missing frame", "REF_FRAME = EME2000\n", "",
                    "line 12, column 1: the segment's metadata have no REF_FRAME"},
        RefusalCase{"method without degree", "META_STOP", "INTERPOLATION = LAGRANGE\nMETA_STOP",
                    "line 13, column 17: INTERPOLATION LAGRANGE without INTERPOLATION_DEGREE"},
        RefusalCase{"degree 0", "META_STOP",
                    "INTERPOLATION = HERMITE\nINTERPOLATION_DEGREE = 0\nMETA_STOP",
                    "line 14, column 24: INTERPOLATION_DEGREE 0 interpolates nothing"},
        RefusalCase{"degree beyond the states", "META_STOP",
                    "INTERPOLATION = LAGRANGE\nINTERPOLATION_DEGREE = 9\nMETA_STOP",
                    "line 23, column 1: the segment that begins on line 5 has 6 states; its "
                    "interpolation takes 10"},
        RefusalCase{"unknown method", "META_STOP",
                    "INTERPOLATION = SPLINE\nINTERPOLATION_DEGREE = 3\nMETA_STOP",
                    "line 13, column 17: INTERPOLATION SPLINE is not read"},
        RefusalCase{"bad epoch", "2027-01-02T00:04:00.000000 ", "2027-01-02T00:04:0x.000000 ",
                    "line 16, column 19: the state's epoch '2027-01-02T00:04:0x.000000': "
                    "expected a digit"},
        RefusalCase{"bad number", "2027-01-02T00:04:00.000000 ", "2027-01-02T00:04:00.000000 1e9x",
                    "line 16, column 28: '1e9x"},
        RefusalCase{"too few numbers", "2027-01-02T00:08:00.000000 ",
                    "2027-01-02T00:08:00.000000\n",
                    "line 17, column 1: a state has an epoch and 6 numbers"},
        RefusalCase{"out of order", "2027-01-02T00:08:00.000000 ", "2027-01-02T00:03:00.000000 ",
                    "line 17, column 1: the state's epoch 2027-01-02T00:03:00.000000 is before"},
        RefusalCase{"outside the segment", "2027-01-02T00:20:00.000000 ",
                    "2027-01-02T00:21:00.000000 ",
                    "line 20, column 1: the state's epoch 2027-01-02T00:21:00.000000 is outside"},
        RefusalCase{"leap second where there is none", "2027-01-02T00:04:00.000000 ",
                    "2027-01-02T00:03:60.500000 ",
                    "line 16, column 1: the state's epoch '2027-01-02T00:03:60.500000' is not a "
                    "date of UTC"},
        RefusalCase{"metadata outside its block", "META_STOP\n", "META_STOP\nOBJECT_NAME = X\n",
                    "line 14, column 15: OBJECT_NAME outside a META_START"},
        RefusalCase{"covariance not closed", "2027-01-02T00:20:00.000000 ",
                    "COVARIANCE_START\n2027-01-02T00:20:00.000000 ",
                    "line 22, column 1: COVARIANCE_START without COVARIANCE_STOP"},
        RefusalCase{"metadata not closed", "META_STOP\n", "",
                    "line 14, column 1: expected KEYWORD = value in the metadata"}),
    [](const auto &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(OemXmlRefusals, NameTheLineAndColumn)
{
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 1200, Written{}));
    const std::string xml = oem_xml_text(m);
    struct Case {
        std::string from, to, expected;
    } cases[] = {
        {"</ORIGINATOR>", "</ORIGINATR>", "line 5, column "},
        {"<REF_FRAME>EME2000", "<REF_FRAME>ITRF", "line 13, column 20: REF_FRAME ITRF is not read"},
        {"<X units=\"km\">", "<X units=\"m\">", "line 21, column 12: X in units 'm'"},
        {"<Y units=\"km\">", "<Q/><Y units=\"km\">", "line 22, column 12: unexpected element Q"},
        {"version=\"2.0\"", "version=\"4.0\"", "line 2, column 2: CCSDS_OEM_VERS 4.0 is not read"},
    };
    for (const Case &c : cases) {
        OemEphemeris e;
        std::string error;
        EXPECT_FALSE(read_oem_xml(replaced(xml, c.from, c.to), e, error)) << c.to;
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.to << ": " << error;
    }
}

/* A value written in parts, text and CDATA, is the value; a file of CR LF
 * lines is refused at the places of its LF twin (a place at a line's end
 * is the AEM fuzz target's to find: it writes such places). */
TEST(OemXml, CdataAndCrLfLinesReadAsWritten)
{
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 1200, Written{}));
    const std::string xml = oem_xml_text(m);
    const std::size_t x = xml.find("<X units=\"km\">") + std::strlen("<X units=\"km\">");
    const std::size_t end = xml.find("</X>", x);
    ASSERT_GT(end, x + 2);
    std::string split = xml;
    split.replace(x, end - x,
                  xml.substr(x, 2) + "<![CDATA[" + xml.substr(x + 2, end - x - 2) + "]]>");
    OemEphemeris plain, parts;
    std::string error;
    ASSERT_TRUE(read_oem_xml(xml, plain, error)) << error;
    ASSERT_TRUE(read_oem_xml(split, parts, error)) << error;
    EXPECT_EQ(parts.segments[0].states[0].r[0], plain.segments[0].states[0].r[0]);

    const std::string broken[] = {
        replaced(xml, "</ORIGINATOR>", "</ORIGINATR>"),
        replaced(xml, "<REF_FRAME>EME2000</REF_FRAME>", "<REF_FRAME>EME2000"),
        replaced(xml, "</header>", "</header"),
        replaced(xml, "version=\"2.0\">", "version=\"2.0\""),
        replaced(xml, "<header>", "<header><!-- never closed"),
    };
    for (const std::string &lf : broken) {
        std::string lf_error, crlf_error;
        OemEphemeris e;
        ASSERT_FALSE(read_oem_xml(lf, e, lf_error));
        ASSERT_FALSE(read_oem_xml(replaced(lf, "\n", "\r\n"), e, crlf_error));
        EXPECT_EQ(crlf_error, lf_error);
    }
}

/* "line L, column C: " of byte offset at of text, counted here. */
std::string place_of(const std::string &text, std::size_t at)
{
    const std::size_t line_start =
        text.rfind('\n', at - 1) == std::string::npos ? 0 : text.rfind('\n', at - 1) + 1;
    return "line " + std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1) +
           ", column " + std::to_string(at - line_start + 1) + ": ";
}

/* A segment holds its metadata, then its data, and nothing else. */
TEST(OemXml, ASegmentsElementsInTheirOrder)
{
    OemTextMessage m;
    m.segments.push_back(segment_of(plain_orbit(), 0, 1200, Written{}));
    const std::string xml = oem_xml_text(m);
    const std::string stray = replaced(xml, "<metadata>", "<junk/><metadata>");
    const std::string no_data =
        xml.substr(0, xml.find("<data>")) + xml.substr(xml.find("</data>") + 7);
    const std::string data_first = replaced(no_data, "<metadata>", "<data/><metadata>");
    const std::string empty =
        xml.substr(0, xml.find("<segment>") + 9) + xml.substr(xml.find("</segment>"));
    /* Places are those of the element's name, after its '<'. */
    struct Case {
        std::string text, expected;
    } cases[] = {
        {stray, place_of(stray, stray.find("junk/>")) + "unexpected element junk in segment"},
        {data_first,
         place_of(data_first, data_first.find("data/>")) + "unexpected element data in segment"},
        {empty, place_of(empty, empty.find("segment>")) + "a segment without metadata"},
    };
    for (const Case &c : cases) {
        OemEphemeris e;
        std::string error;
        EXPECT_FALSE(read_oem_xml(c.text, e, error));
        EXPECT_EQ(error, c.expected);
    }
}

TEST(OemCovariance, IsReadAndSetAside)
{
    std::string text = small_kvn();
    text += "COVARIANCE_START\nEPOCH = 2027-01-02T00:20:00\nCOV_REF_FRAME = RTN\n"
            "1.0\n0.1 1.0\n0.1 0.1 1.0\n0.1 0.1 0.1 1.0\n0.1 0.1 0.1 0.1 1.0\n"
            "0.1 0.1 0.1 0.1 0.1 1.0\nCOVARIANCE_STOP\n";
    OemEphemeris with, without;
    std::string error;
    ASSERT_TRUE(read_oem_kvn(text, with, error)) << error;
    ASSERT_TRUE(read_oem_kvn(small_kvn(), without, error)) << error;
    ASSERT_EQ(with.state_count(), without.state_count());
    EXPECT_EQ(with.segments[0].states.back().r[0], without.segments[0].states.back().r[0]);
}

} // namespace
