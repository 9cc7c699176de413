/*
 * aem_test.cpp - the attitude ephemeris reader, its interpolation, and
 * --attitude end to end: an AEM written here from the simulation's own
 * attitude and replayed with the simulation's orbit gives the same
 * attitude inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/aem_attitude.h"
#include "runner_test_util.h"

using namespace tavri_run;

namespace
{

using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;

/* A rotation about a fixed axis at a steady rate: the exact attitude the
 * interpolation is compared with.  Scalar first. */
void steady_rotation(double t, double q[4])
{
    // The angle starts at 0.3 rad and grows by 0.0011 rad each second, so t = 120 gives half =
    // 0.216 and q[1] = 0.6 sin(0.216) = 0.128594578715073. RefusesWithLineAndColumn of AemXml
    // searches its message for this and other decimals, so a changed rate, axis or start angle
    // makes those searches fail.
    const double rate = 0.0011; /* rad/s, about the ISS's orbital rate */
    // A unit vector (0.36 + 0.64 = 1), which keeps q at unit length for every t. Its zero middle
    // component makes Q2 zero in every message.
    const double axis[3] = {0.6, 0.0, 0.8};
    const double half = 0.5 * (0.3 + rate * t);
    q[0] = std::cos(half);
    for (int k = 0; k < 3; ++k)
        q[k + 1] = std::sin(half) * axis[k];
}

// A component in fixed notation with 15 decimals: rounding moves it by at most 5e-16, far below
// the 1e-9 rad the tests allow. Values without a minus sign have the same width (17 characters),
// which the columns expected in the refusal tests count on.
std::string number(double v)
{
    char t[40];
    std::snprintf(t, sizeof t, "%.15f", v);
    return t;
}

/* A message of the steady rotation every step seconds over span seconds
 * from 2027-01-02T00:00:00 UTC, with extra metadata lines ("KEY =
 * VALUE\n"); flip negates every other quaternion (the same attitudes).
 * In KVN, or in XML with one line per attitude (line 21 the first). */
std::string steady_message(int step, int span, const std::string &extra = "", bool flip = false,
                           const std::string &version = "2.0", bool scalar_first = false,
                           bool b2a = false, bool xml = false)
{
    // The hour is only ever 00 or 01 and the seconds are always 00, so span must be a whole number
    // of minutes below two hours. A span of 1200 gives 00:20:00, and 3600 gives 01:00:00.
    const std::string stop = "2027-01-02T" + std::string(span >= 3600 ? "01" : "00") + ":" +
                             (span % 3600 / 60 < 10 ? "0" : "") + std::to_string(span % 3600 / 60) +
                             ":00";
    const std::pair<std::string, std::string> metadata[] = {{"OBJECT_NAME", "ISS"},
                                                            {"OBJECT_ID", "1998-067-A"},
                                                            {"REF_FRAME_A", "EME2000"},
                                                            {"REF_FRAME_B", "SC_BODY_1"},
                                                            {"ATTITUDE_DIR", b2a ? "B2A" : "A2B"},
                                                            {"TIME_SYSTEM", "UTC"},
                                                            {"START_TIME", "2027-01-02T00:00:00"},
                                                            {"STOP_TIME", stop},
                                                            {"ATTITUDE_TYPE", "QUATERNION"}};
    std::string t;
    if (xml)
        t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aem id=\"CCSDS_AEM_VERS\" version=\"" +
            version +
            "\">\n  <header>\n    <CREATION_DATE>2027-01-01T00:00:00</CREATION_DATE>\n"
            "    <ORIGINATOR>TAVRI TESTS</ORIGINATOR>\n  </header>\n  <body>\n    <segment>\n"
            "      <metadata>\n";
    else
        t = "CCSDS_AEM_VERS = " + version +
            "\nCREATION_DATE = 2027-01-01T00:00:00\nORIGINATOR = TAVRI TESTS\nMETA_START\n";
    // Writes one metadata entry in the form the message is in, so that both forms carry the same
    // keys and values in the same order.
    auto meta_line = [&](const std::string &key, const std::string &value) {
        t +=
            xml ? "        <" + key + ">" + value + "</" + key + ">\n" : key + " = " + value + "\n";
    };
    for (const auto &[key, value] : metadata)
        meta_line(key, value);
    // Extra metadata is given in KVN form for either output and taken apart here, so each of its
    // lines needs " = " between key and value. An empty extra adds nothing.
    std::istringstream more(extra);
    for (std::string line; std::getline(more, line);) {
        const std::size_t eq = line.find(" = ");
        meta_line(line.substr(0, eq), line.substr(eq + 3));
    }
    t += xml ? "      </metadata>\n      <data>\n" : "META_STOP\nDATA_START\n";
    // Both ends are included, so a step that divides span gives span / step + 1 attitudes (600 s
    // at 60 s: 11) and the last one falls on STOP_TIME. k counts the attitudes for the sign flip.
    for (int s = 0, k = 0; s <= span; s += step, ++k) {
        double q[4];
        steady_rotation(s, q);
        // The conjugate of a unit quaternion is the inverse rotation. Together with ATTITUDE_DIR =
        // B2A it describes the same attitude as the A2B message, so one reference serves for both
        // directions.
        if (b2a)
            q[1] = -q[1], q[2] = -q[2], q[3] = -q[3];
        // Attitudes 1, 3, 5 and so on are negated whole. As q and -q are the same rotation, each
        // neighbouring pair then lies on opposite sides of the quaternion sphere, and the
        // interpolation has to take the shorter arc.
        const double sign = flip && k % 2 ? -1.0 : 1.0;
        char epoch[40];
        std::snprintf(epoch, sizeof epoch, "2027-01-02T%02d:%02d:%02d", s / 3600, s % 3600 / 60,
                      s % 60);
        const char *const names[4] = {"QC", "Q1", "Q2", "Q3"};
        // Indexed by scalar_first: row 0 writes Q1, Q2, Q3, QC and row 1 writes QC, Q1, Q2, Q3.
        // The XML names each component, while in KVN only the position tells them apart, which is
        // why the version 1 messages state QUATERNION_TYPE.
        const int order[2][4] = {{1, 2, 3, 0}, {0, 1, 2, 3}};
        if (xml) {
            // The whole attitude stays on one line, so an expected column can be counted out: 8
            // spaces, then attitudeState (15 characters), quaternionEphemeris (21) and EPOCH (7)
            // put the epoch's first digit at column 52.
            t += "        <attitudeState><quaternionEphemeris><EPOCH>" + std::string(epoch) +
                 "</EPOCH><quaternion>";
            for (int i : order[scalar_first])
                t +=
                    std::string("<") + names[i] + ">" + number(sign * q[i]) + "</" + names[i] + ">";
            t += "</quaternion></quaternionEphemeris></attitudeState>\n";
        } else {
            t += epoch;
            for (int i : order[scalar_first])
                t += " " + number(sign * q[i]);
            t += "\n";
        }
    }
    return t + (xml ? "      </data>\n    </segment>\n  </body>\n</aem>\n" : "DATA_STOP\n");
}

double tt_at(int seconds)
{
    // The result is on the time scale that attitude_at takes and that the nodes and the useable
    // span are compared on, so seconds from the message's start can be used directly as query
    // times.
    return tt_seconds_of_utc(1798848000000LL, seconds); /* 2027-01-02T00:00:00Z */
}

/* The angle (rad) between two attitudes, from the chord between the
 * nearer of b and -b and a (an arc cosine of the dot product would lose
 * everything below 4e-8 rad). */
double angle_between(const double a[4], const double b[4])
{
    // The four-dimensional angle between unit quaternions is half the rotation angle, and a chord
    // c spans 2 asin(c / 2) of it, hence 4 asin(c / 2). For attitudes 0.066 rad apart the chord is
    // 2 sin(0.0165), and 4 x 0.0165 gives 0.066 back. Taking the smaller of the two sums makes q
    // and -q count as equal.
    double plus = 0.0, minus = 0.0;
    for (int k = 0; k < 4; ++k) {
        plus += (a[k] - b[k]) * (a[k] - b[k]);
        minus += (a[k] + b[k]) * (a[k] + b[k]);
    }
    // The inner limit of 1 keeps the argument within asin's domain.
    return 4.0 * std::asin(std::fmin(1.0, 0.5 * std::sqrt(std::fmin(plus, minus))));
}

/* The largest angle from the steady rotation over the span at 1 s. */
double worst_angle(const AemAttitude &a, int span)
{
    // The last second is included, so the attitude at the very end of the useable span must be
    // given too. span must not exceed that of the message, or attitude_at has nothing to answer
    // with and the expectation fails.
    double worst = 0.0;
    for (int s = 0; s <= span; ++s) {
        double q[4], exact[4];
        EXPECT_TRUE(a.attitude_at(tt_at(s), q)) << s;
        steady_rotation(s, exact);
        worst = std::fmax(worst, angle_between(q, exact));
    }
    return worst;
}

// All five messages describe the one steady rotation. Since worst_angle compares with a
// scalar-first A2B quaternion, a component order, direction or sign misread by the reader shows up
// as a large angle.
TEST(AemReader, EveryLayoutOfOneAttitudeReadsAlike)
{
    // QUATERNION_TYPE in extra and scalar_first must agree: LAST goes with false and FIRST with
    // true, otherwise the message would contradict its own metadata.
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"version 2", steady_message(60, 1200)},
        {"signs flipped", steady_message(60, 1200, "", true)},
        {"B2A", steady_message(60, 1200, "", false, "2.0", false, true)},
        {"version 1 LAST", steady_message(60, 1200, "QUATERNION_TYPE = LAST\n", false, "1.0")},
        {"version 1 FIRST",
         steady_message(60, 1200, "QUATERNION_TYPE = FIRST\n", false, "1.0", true)},
    };
    for (const Case &c : cases) {
        AemAttitude a;
        std::string error;
        // An unreadable message ends the test here, as there would be no attitude to measure. The
        // reader's own error goes into the report.
        ASSERT_TRUE(read_aem_text(c.text, a, error)) << c.name << ": " << error;
        /* A steady rotation is a great circle: the spherical linear
         * interpolation is exact to rounding at any spacing; the flipped
         * signs would give a half-turn were the longer arc taken. */
        EXPECT_LE(worst_angle(a, 1200), 1e-9) << c.name;
    }
}

TEST(AemReader, LagrangeWhereTheFileAsksForIt)
{
    /* Lagrange on the components of a steady rotation sampled every
     * 600 s (0.66 rad apart): measured 2.9e-4 rad for degree 3; the
     * spherical linear interpolation of the same lines is exact (1e-15),
     * so the lower bound shows Lagrange ran. */
    AemAttitude a;
    // Seven attitudes, at 0, 600, ... 3600 s, are enough for degree 3, which needs four nodes.
    std::string error;
    ASSERT_TRUE(read_aem_text(
        steady_message(600, 3600, "INTERPOLATION_METHOD = LAGRANGE\nINTERPOLATION_DEGREE = 3\n"), a,
        error))
        << error;
    // Checks that the method was taken from the metadata; the lower bound on the angle then checks
    // that it was really used for the attitudes.
    ASSERT_TRUE(a.segments[0].lagrange);
    const double worst = worst_angle(a, 3600);
    EXPECT_GT(worst, 1e-8);
    // About a quarter above the measured 2.9e-4 rad, so a small numerical difference passes while
    // a lower degree or wrongly chosen nodes have little room.
    EXPECT_LE(worst, 3.6e-4);
}

TEST(AemReader, RefusesWithLineAndColumn)
{
    // One readable message serves every case, and each case spoils it in a single place, so the
    // reported position can only come from that change.
    const std::string good = steady_message(60, 600);
    // Lines and columns count from 1. "REF_FRAME_A = " has 14 characters, so its value starts at
    // column 15; an epoch and the blank after it take 20, so the first component is at column 21.
    // The case with the NUL is joined from pieces because a plain literal turned into a
    // std::string would end at that character. An empty expected marks the one change that must
    // still be read.
    struct Case {
        std::string from, to, expected;
    } cases[] = {
        {"REF_FRAME_A = EME2000", "REF_FRAME_A = ICRF",
         "line 7, column 15: REF_FRAME_A ICRF is not read"},
        {"ATTITUDE_TYPE = QUATERNION", "ATTITUDE_TYPE = EULER_ANGLE",
         "line 13, column 17: ATTITUDE_TYPE EULER_ANGLE is not read"},
        {"ATTITUDE_DIR = A2B", "ATTITUDE_DIR = B2C", "line 9, column 16: ATTITUDE_DIR B2C"},
        {"TIME_SYSTEM = UTC", "TIME_SYSTEM = MET", "line 10, column 15: TIME_SYSTEM MET"},
        {"CCSDS_AEM_VERS = 2.0", "CCSDS_AEM_VERS = 3.0", "line 1, column 18: CCSDS_AEM_VERS 3.0"},
        {"2027-01-02T00:01:00 ", "2027-01-02T00:01:00 0.5 ",
         "line 17, column 1: a data line has an epoch and 4 numbers, found 5"},
        {"2027-01-02T00:02:00 0", "2027-01-02T00:02:00 7",
         "line 18, column 21: the quaternion's length is not 1"},
        {"2027-01-02T00:02:00 ", "2027-01-02T00:00:30 ",
         "line 18, column 1: the epoch 2027-01-02T00:00:30 is not after"},
        {"REF_FRAME_A = EME2000", std::string("REF_FRAME_A = EME") + '\0' + "2000",
         "line 7, column 18: a NUL character"},
        {"META_STOP\n", "QUATERNION_TYPE = FIRST\nMETA_STOP\n", ""},
    };
    for (const Case &c : cases) {
        std::string text = good;
        const std::size_t at = text.find(c.from);
        // A search text that no longer occurs in the message, for instance after a change to
        // steady_message, fails here by name instead of reaching replace with npos, which throws.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        AemAttitude a;
        std::string error;
        if (c.expected.empty()) {
            /* QUATERNION_TYPE in version 2: read as given, with a warning. */
            EXPECT_TRUE(read_aem_text(text, a, error)) << error;
            EXPECT_EQ(a.warnings.size(), 1u);
            continue;
        }
        EXPECT_FALSE(read_aem_text(text, a, error)) << c.to;
        // Only the beginning of the message is compared, as far as the expected text goes. The
        // position and the main statement are fixed, and any wording after them is free.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.to << ": " << error;
    }
}

/* Every occurrence of from in text replaced by to. */
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // The search goes on behind the text just inserted, so a replacement may contain what it
    // replaces, as "</quaternion>" followed by the rates does. Searching from the same place again
    // would never end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/* The QUATERNION message of steady_message in XML as QUATERNION/ANGVEL
 * (the steady rotation's rate, 0.0011 rad/s about (0.6, 0, 0.8), in
 * deg/s) or QUATERNION/DERIVATIVE (rates of 0: read and set aside). */
std::string with_rates(const std::string &xml, bool derivative)
{
    // Three things must change together for the message to stay consistent: the ATTITUDE_TYPE, the
    // element that holds each attitude, and the rates that follow its quaternion.
    const std::string type = derivative ? "QUATERNION/DERIVATIVE" : "QUATERNION/ANGVEL";
    const std::string state = derivative ? "quaternionDerivative>" : "quaternionAngVel>";
    // 0.0011 rad/s is 0.0630254 deg/s; times 0.6 and 0.8 it gives 0.0378152 and 0.0504203. Units
    // are written on some of the elements and left out on others, so both forms are covered.
    const std::string rates =
        derivative ? "<quaternionRate><Q1_DOT units=\"1/s\">0</Q1_DOT><Q2_DOT>0</Q2_DOT>"
                     "<Q3_DOT>0</Q3_DOT><QC_DOT units=\"1/s\">0</QC_DOT></quaternionRate>"
                   : "<angVel><ANGVEL_X units=\"deg/s\">0.0378152</ANGVEL_X><ANGVEL_Y>0</ANGVEL_Y>"
                     "<ANGVEL_Z units=\"deg/s\">0.0504203</ANGVEL_Z></angVel>";
    // The patterns end in ">" without a leading "<", so one replacement changes the opening and
    // the closing tag alike. "</quaternion>" cannot match the already renamed
    // "</quaternionAngVel>", because there the ">" does not follow directly.
    return replaced(replaced(replaced(xml, "QUATERNION</ATTITUDE_TYPE>", type + "</ATTITUDE_TYPE>"),
                             "quaternionEphemeris>", state),
                    "</quaternion>", "</quaternion>" + rates);
}

/* Two readings of one message are the same attitude ephemeris: every
 * value bit for bit (the segment's line, a place, aside), and the same
 * attitude at every 0.25 s of the first segment's span. */
void expect_same(const AemAttitude &a, const AemAttitude &b, const std::string &name)
{
    EXPECT_EQ(a.version, b.version) << name;
    EXPECT_EQ(a.warnings.size(), b.warnings.size()) << name;
    // Must be an assertion: the loop indexes both lists with one counter. A failed assertion
    // leaves only this function, and the calling test goes on.
    ASSERT_EQ(a.segments.size(), b.segments.size()) << name;
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        const AemSegment &x = a.segments[i], &y = b.segments[i];
        // Exact equality also for the floating-point values is right here, because both forms hold
        // the same decimal text and should go through the same conversion.
        EXPECT_EQ(x.object_name, y.object_name) << name;
        EXPECT_EQ(x.object_id, y.object_id) << name;
        EXPECT_EQ(x.frame_b, y.frame_b) << name;
        EXPECT_EQ(x.useable_start, y.useable_start) << name;
        EXPECT_EQ(x.useable_stop, y.useable_stop) << name;
        EXPECT_EQ(x.lagrange, y.lagrange) << name;
        EXPECT_EQ(x.degree, y.degree) << name;
        EXPECT_EQ(x.times, y.times) << name;
        ASSERT_EQ(x.nodes.size(), y.nodes.size()) << name;
        for (std::size_t k = 0; k < x.nodes.size(); ++k) {
            EXPECT_EQ(x.nodes[k].tt, y.nodes[k].tt) << name << " line " << k;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(x.nodes[k].q[c], y.nodes[k].q[c]) << name << " line " << k;
        }
    }
    // The walk goes from the first segment's useable start to the last segment's useable stop, so
    // a message with two segments is compared across their boundary as well. There must be at
    // least one segment, as front() and back() need an element.
    const double from = a.segments.front().useable_start;
    const double to = a.segments.back().useable_stop;
    for (double t = from; t <= to; t += 0.25) {
        double p[4], q[4];
        // The return values are compared too, so both readings must answer at the same instants. A
        // message of 1200 s is compared at 4801 of them.
        ASSERT_EQ(a.attitude_at(t, p), b.attitude_at(t, q)) << name << " at " << t - from;
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(p[c], q[c]) << name << " at " << t - from;
    }
}

// Each case builds the same message twice, with only the xml argument different, and compares the
// two readings. The KVN reader is thus the reference for the XML one, warnings included: in
// version 2 a QUATERNION_TYPE must give the same number of them in both forms.
TEST(AemXml, EveryLayoutReadsAsItsKvnTwin)
{
    struct Case {
        const char *name, *extra, *version;
        bool flip, scalar_first, b2a;
    } cases[] = {
        {"version 2", "", "2.0", false, false, false},
        {"signs flipped", "", "2.0", true, false, false},
        {"B2A", "", "2.0", false, false, true},
        {"version 1 LAST", "QUATERNION_TYPE = LAST\n", "1.0", false, false, false},
        {"version 1 FIRST", "QUATERNION_TYPE = FIRST\n", "1.0", false, true, false},
        {"version 1 FIRST B2A", "QUATERNION_TYPE = FIRST\n", "1.0", true, true, true},
        {"version 2 FIRST", "QUATERNION_TYPE = FIRST\n", "2.0", false, true, false},
        {"Lagrange", "INTERPOLATION_METHOD = LAGRANGE\nINTERPOLATION_DEGREE = 5\n", "2.0", false,
         false, false},
        {"Hermite", "INTERPOLATION_METHOD = HERMITE\n", "2.0", false, false, false},
    };
    for (const Case &c : cases) {
        const std::string kvn =
            steady_message(60, 1200, c.extra, c.flip, c.version, c.scalar_first, c.b2a, false);
        const std::string xml =
            steady_message(60, 1200, c.extra, c.flip, c.version, c.scalar_first, c.b2a, true);
        // Fresh for every case, so that nothing read earlier can enter the comparison.
        AemAttitude a, b;
        std::string error;
        ASSERT_TRUE(read_aem_text(kvn, a, error)) << c.name << ": " << error;
        ASSERT_TRUE(read_aem_text(xml, b, error)) << c.name << " XML: " << error;
        expect_same(a, b, c.name);
        // Only the spherical linear interpolation is exact for a steady rotation. The polynomial
        // one is left to the comparison with its twin, as its error depends on degree and spacing.
        if (!a.segments[0].lagrange) {
            EXPECT_LE(worst_angle(b, 1200), 1e-9) << c.name;
        }
    }
}

// Each case rewrites a readable message into another permitted form that describes the same
// rotation, so all of them share the checks on the number of attitudes and the worst angle.
TEST(AemXml, AcceptsTheSchemasForms)
{
    const std::string good = steady_message(60, 600, "", false, "2.0", false, false, true);
    // warnings is the exact number expected: comments, prefixes and rates must pass silently,
    // while a QUATERNION_TYPE in version 2 is read with one warning. In the namespace case only
    // some elements get the prefix, so an element has to be recognised by its name without it.
    struct Case {
        const char *name;
        std::string text;
        std::size_t warnings;
    } cases[] = {
        {"as written", good, 0},
        {"comments",
         replaced(replaced(good, "<data>", "<data><COMMENT>d</COMMENT>"), "<metadata>",
                  "<metadata>\n<COMMENT>m</COMMENT>"),
         0},
        {"inside ndm, with a namespace prefix",
         replaced(replaced(replaced(replaced(good, "<aem ", "<ndm><n:aem xmlns:n=\"urn:ccsds\" "),
                                    "</aem>", "</n:aem></ndm>"),
                           "<quaternion>", "<n:quaternion>"),
                  "</quaternion>", "</n:quaternion>"),
         0},
        /* Named components: the order of the schema's two sequences. */
        {"QC first in version 2", steady_message(60, 600, "", false, "2.0", true, false, true), 0},
        {"QUATERNION_TYPE LAST in version 2",
         replaced(good, "</metadata>", "  <QUATERNION_TYPE>LAST</QUATERNION_TYPE>\n</metadata>"),
         1},
        {"QUATERNION/ANGVEL", with_rates(good, false), 0},
        {"QUATERNION/DERIVATIVE", with_rates(good, true), 0},
        {"QUATERNION/DERIVATIVE, the rates as quaternionDot",
         replaced(with_rates(good, true), "quaternionRate>", "quaternionDot>"), 0},
    };
    for (const Case &c : cases) {
        const std::string &text = c.text;
        AemAttitude a;
        std::string error;
        ASSERT_TRUE(read_aem_text(text, a, error)) << c.name << ": " << error;
        EXPECT_EQ(a.warnings.size(), c.warnings) << c.name;
        // 600 s at a step of 60 s with both ends makes 11. Comments and rates must neither add an
        // attitude nor lose one.
        EXPECT_EQ(a.segments.at(0).nodes.size(), 11u) << c.name;
        // This holds for the messages with rates as well: the zero rates of QUATERNION/DERIVATIVE
        // contradict the turning attitude, and letting them into the interpolation would spoil the
        // angle.
        EXPECT_LE(worst_angle(a, 600), 1e-9) << c.name;
    }
}

TEST(AemXml, RefusesWithLineAndColumn)
{
    const std::string good = steady_message(60, 600, "", false, "2.0", false, false, true);
    // Indexed by the cases' base, so the order here must match the list in its comment. A case
    // that gives no base takes the plain QUATERNION message.
    const std::string bases[3] = {good, with_rates(good, false), with_rates(good, true)};
    struct Case {
        std::string from, to, expected;
        int base = 0; /* QUATERNION, QUATERNION/ANGVEL, QUATERNION/DERIVATIVE */
    } cases[] = {
        {"EME2000<", "ICRF<", "line 12, column 22: REF_FRAME_A ICRF is not read"},
        {">QUATERNION<", ">EULER_ANGLE<",
         "line 18, column 24: ATTITUDE_TYPE EULER_ANGLE is not read"},
        {">A2B<", ">B2C<", "line 14, column 23: ATTITUDE_DIR B2C is not A2B or B2A"},
        {">UTC<", ">MET<", "line 15, column 22: TIME_SYSTEM MET is not read"},
        {"version=\"2.0\"", "version=\"3.0\"", "line 2, column 2: CCSDS_AEM_VERS 3.0 is not read"},
        {"<aem id=\"CCSDS_AEM_VERS\" version=\"2.0\">", "<aem>",
         "line 2, column 2: the aem element has no version attribute"},
        {"<Q1>0.128594578715073", "<Q1>7.128594578715073",
         "line 23, column 95: the quaternion's length is not 1 (to 1e-3)"},
        {"<EPOCH>2027-01-02T00:02:00", "<EPOCH>2027-01-02T00:00:30",
         "line 23, column 52: the epoch 2027-01-02T00:00:30 is not after the one above it"},
        {"<EPOCH>2027-01-02T00:02:00", "<EPOCH>2027-01-02T00:12:00",
         "line 23, column 52: the epoch 2027-01-02T00:12:00 is outside START_TIME"},
        {"<Q2>0.000000000000000", "<Q2>zero", "line 21, column 121: 'zero' is not a number"},
        {"<Q3>0.119550505978879</Q3>", "",
         "line 21, column 80: the quaternion element has QC, Q1, Q2, Q3 or Q1, Q2, Q3, QC; found "
         "3"},
        {"<Q3>0.119550505978879</Q3>", "<Q4>0.119550505978879</Q4>",
         "line 21, column 147: unexpected element Q4 (expected Q3)"},
        {"<QC>0.988771077936042", "<QC units=\"1\">0.988771077936042",
         "line 21, column 170: QC in units '1': it has no units"},
        {"</metadata>", "  <QUATERNION_TYPE>FIRST</QUATERNION_TYPE>\n</metadata>",
         "line 22, column 80: QUATERNION_TYPE is FIRST but QC is written last"},
        {">QUATERNION<", ">QUATERNION/ANGVEL<",
         "line 21, column 25: an attitudeState of ATTITUDE_TYPE QUATERNION/ANGVEL holds one "
         "quaternionAngVel"},
        {"00:01:00</EPOCH>", "00:01:00<b/></EPOCH>",
         "line 22, column 72: unexpected element b in EPOCH"},
        {"</quaternion></quaternionEphemeris>", "</quaternion><x/></quaternionEphemeris>",
         "line 21, column 25: the quaternionEphemeris element has EPOCH, quaternion; found 3 "
         "elements"},
        {"</QC></quaternion>", "</QC></quaternio>",
         "line 21, column 197: the XML does not read: Start-end tags mismatch"},
        {"<ORIGINATOR>TAVRI TESTS</ORIGINATOR>", "",
         "line 8, column 6: the header has no ORIGINATOR"},
        {"<ORIGINATOR>", "<CCSDS_AEM_VERS>2.0</CCSDS_AEM_VERS><ORIGINATOR>",
         "line 5, column 21: CCSDS_AEM_VERS is the aem element's version attribute"},
        {"<OBJECT_NAME>ISS</OBJECT_NAME>", "<OBJECT>ISS</OBJECT>",
         "line 10, column 10: unknown metadata keyword OBJECT"},
        {"<TIME_SYSTEM>UTC</TIME_SYSTEM>", "",
         "line 9, column 8: the segment's metadata have no TIME_SYSTEM"},
        {"<data>", "<data><stateVector/>",
         "line 20, column 14: unexpected element stateVector in data"},
        {"<ANGVEL_X units=\"deg/s\">", "<ANGVEL_X units=\"rad/s\">",
         "line 21, column 214: ANGVEL_X in units 'rad/s': only deg/s is read", 1},
        {"<ANGVEL_Y>0</ANGVEL_Y>", "",
         "line 21, column 206: the angVel element has ANGVEL_X, ANGVEL_Y, ANGVEL_Z; found 2", 1},
        {"<Q1_DOT units=\"1/s\">", "<Q1_DOT units=\"deg/s\">",
         "line 21, column 226: Q1_DOT in units 'deg/s': only 1/s is read", 2},
        {"<QC_DOT units=\"1/s\">0</QC_DOT>", "",
         "line 21, column 210: the quaternionRate element has QC_DOT", 2},
        {"<Q2_DOT>0</Q2_DOT>", "<Q2_DOT>x</Q2_DOT>", "line 21, column 263: 'x' is not a number", 2},
    };
    for (const Case &c : cases) {
        std::string text = bases[c.base];
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        AemAttitude a;
        std::string error;
        EXPECT_FALSE(read_aem_text(text, a, error)) << c.to;
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.to << ": " << error;
    }
}

/* The saved telemetry's rows, cell by cell. */
std::vector<std::vector<double>> rows_of(const std::string &path)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(read_file(path));
    std::string line;
    // The header line is dropped, so rows[i] is frame i. The callers rely on this when they use
    // the row number as the time in seconds.
    std::getline(in, line);
    while (std::getline(in, line))
        rows.push_back(runner_test::csv_numbers(line));
    return rows;
}

TEST(RunnerAttitude, TheSimulationsOwnAttitudeReplayedGivesItBack)
{
    const std::string dir = test_directory();
    const std::string common = " --epoch 2027-01-02T00:00:00Z --duration 1200 --rate 1";
    const auto sim = run_tavri(dir, common + " --save-telemetry sim.csv");
    ASSERT_EQ(sim.status, 0) << sim.err;
    const auto own = rows_of(dir + "/sim.csv");
    // 1200 s at one frame per second with both ends. This also guards the direct indexing below.
    ASSERT_EQ(own.size(), 1201u);
    /* The J2000-to-body quaternion every 10 s, scalar last, A2B. */
    const int step = 10;
    std::string aem = "CCSDS_AEM_VERS = 2.0\nCREATION_DATE = 2027-01-01T00:00:00\n"
                      "ORIGINATOR = TAVRI TESTS\nMETA_START\nOBJECT_NAME = ISS\n"
                      "OBJECT_ID = 1998-067-A\nREF_FRAME_A = EME2000\nREF_FRAME_B = SC_BODY_1\n"
                      "ATTITUDE_DIR = A2B\nTIME_SYSTEM = UTC\nSTART_TIME = 2027-01-02T00:00:00\n"
                      "STOP_TIME = 2027-01-02T00:20:00\nATTITUDE_TYPE = QUATERNION\n"
                      "META_STOP\nDATA_START\n";
    // The telemetry has the scalar first, in column 13, with the vector part in 14 to 16. The
    // message is written scalar last, so the row's columns go out in the order 14, 15, 16, 13.
    const std::size_t q0 = 13; /* CDT_CA_J2000toBody_0's column */
    // At one frame per second row s is the state at second s. Steps of 10 s give 1200 / 10 + 1 =
    // 121 lines, the count the replay's output must report.
    for (int s = 0; s <= 1200; s += step) {
        const auto &r = own[static_cast<std::size_t>(s)];
        char line[160];
        // 17 significant digits are enough to bring a double back unchanged, so the attitudes at
        // the nodes can be held to rounding error.
        std::snprintf(line, sizeof line, "2027-01-02T00:%02d:%02d %.17g %.17g %.17g %.17g\n",
                      s / 60, s % 60, r[q0 + 1], r[q0 + 2], r[q0 + 3], r[q0]);
        aem += line;
    }
    aem += "DATA_STOP\n";
    runner_test::write_file(dir + "/own.aem", aem);
    // Same epoch, duration and rate as the first run. Only the attitude comes from the file, so
    // rows with the same index can be compared directly.
    const auto replay = run_tavri(dir, common + " --attitude own.aem --save-telemetry att.csv");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.out.find("attitude   AEM 2.0 from own.aem: 121 quaternions of EME2000 to "
                              "SC_BODY_1, useable 2027-01-02T00:00:00.000 to "
                              "2027-01-02T00:20:00.000 UTC"),
              std::string::npos)
        << replay.out;
    const auto given = rows_of(dir + "/att.csv");
    ASSERT_EQ(given.size(), own.size());
    // Rows 0, 10, 20 and so on coincide with a line of the message and show the reading alone. The
    // rows between them also contain the interpolation error, so the two groups are kept apart and
    // get different limits.
    double node_worst = 0.0, between_worst = 0.0, lvlh_worst = 0.0, sun_worst = 0.0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const double a[4] = {own[i][q0], own[i][q0 + 1], own[i][q0 + 2], own[i][q0 + 3]};
        const double b[4] = {given[i][q0], given[i][q0 + 1], given[i][q0 + 2], given[i][q0 + 3]};
        // Columns 9 to 12 hold the LVLH quaternion, again four components, and columns 17 to 19
        // the direction to the Sun.
        const double la[4] = {own[i][9], own[i][10], own[i][11], own[i][12]};
        const double lb[4] = {given[i][9], given[i][10], given[i][11], given[i][12]};
        (i % step == 0 ? node_worst : between_worst) =
            std::fmax(i % step == 0 ? node_worst : between_worst, angle_between(a, b));
        lvlh_worst = std::fmax(lvlh_worst, angle_between(la, lb));
        double dot = 0.0;
        for (int k = 0; k < 3; ++k)
            dot += own[i][17 + k] * given[i][17 + k];
        // Rounding can lift the dot product of two unit vectors slightly above 1, where acos gives
        // NaN. The arc cosine's loss of precision at small angles does not matter here, as the
        // limit is 3e-4 rad.
        sun_worst = std::fmax(sun_worst, std::acos(std::fmin(1.0, dot)));
        /* The orbit is the simulation's own. */
        for (std::size_t k = 3; k < 9; ++k)
            ASSERT_EQ(own[i][k], given[i][k]) << "row " << i;
    }
    std::printf("attitude round trip: nodes %.3g rad, between %.3g rad, LVLH %.3g rad, Sun "
                "%.3g rad\n",
                node_worst, between_worst, lvlh_worst, sun_worst);
    /* At the nodes the quaternion is the one written (17 digits), to
     * rounding: measured 3.5e-16 rad.  Between them the simulation turns
     * nearly steadily (LVLH at the orbital rate, which varies a little
     * along the eccentric, J2-perturbed orbit): measured 3.7e-8 rad, and
     * the LVLH quaternion, derived through the orbit's LVLH frame, the
     * same.  The Sun is ERFA's where the simulation has the Almanac's
     * low-precision Sun: measured 7.6e-5 rad apart (its stated accuracy
     * is 0.01 degree, 1.7e-4 rad). */
    EXPECT_LE(node_worst, 1e-12);
    EXPECT_LE(between_worst, 5e-8);
    EXPECT_LE(lvlh_worst, 5e-8);
    // Above the 1.7e-4 rad of the low-precision Sun's stated accuracy, so the agreement does not
    // depend on the date happening to be a good one.
    EXPECT_LE(sun_worst, 3e-4);
}

TEST(RunnerAttitude, TheSampleAndItsXmlTwinGiveTheSameRun)
{
    /* data/iss-sample-aem.xml is data/make_aem_xml.py's twin of the KVN
     * sample: two segments (A2B linear, B2A Lagrange of degree 5). */
    const std::string data = TAVRI_DATA_DIR;
    AemAttitude kvn, xml;
    std::string error;
    ASSERT_TRUE(read_aem_file(data + "/iss-sample-aem.txt", kvn, error)) << error;
    ASSERT_TRUE(read_aem_file(data + "/iss-sample-aem.xml", xml, error)) << error;
    // Asserted before the second segment is looked at by index.
    ASSERT_EQ(kvn.segments.size(), 2u);
    EXPECT_TRUE(kvn.segments[1].lagrange);
    expect_same(kvn, xml, "the sample");

    const std::string dir = test_directory();
    // The three runs share epoch, duration and rate and differ in the attitude alone. Each has its
    // own output directory, so no frames.csv overwrites another.
    const std::string common = " --epoch 2027-01-02T00:00:00Z --duration 1200 --rate 1 --attitude ";
    const auto a = run_tavri(dir, common + data + "/iss-sample-aem.txt --out-dir kvn");
    ASSERT_EQ(a.status, 0) << a.err;
    const auto b = run_tavri(dir, common + data + "/iss-sample-aem.xml --out-dir xml");
    ASSERT_EQ(b.status, 0) << b.err;
    const auto lvlh = run_tavri(dir, " --epoch 2027-01-02T00:00:00Z --duration 1200 --rate 1 "
                                     "--out-dir lvlh");
    ASSERT_EQ(lvlh.status, 0) << lvlh.err;
    const std::string frames = read_file(dir + "/kvn/frames.csv");
    // Two empty or missing outputs could compare equal, so the file must have some content before
    // the comparison counts.
    EXPECT_GT(frames.size(), 1000u);
    // Compared inside EXPECT_TRUE, so a difference is reported by the message below and not by
    // printing both files in full.
    EXPECT_TRUE(frames == read_file(dir + "/xml/frames.csv"))
        << "the XML twin's frames.csv differs from the KVN sample's";
    /* The attitude reaches the frames: without it they differ. */
    EXPECT_FALSE(frames == read_file(dir + "/lvlh/frames.csv"));
}

// The message covers 600 s and the run asks for 700, so its end at 00:11:40 lies beyond the
// useable stop at 00:10:00. The run must end with status 2 and name both intervals, not hold or
// extrapolate the last attitude.
TEST(RunnerAttitude, ARunBeyondItsSpanIsRefused)
{
    const std::string dir = test_directory();
    runner_test::write_file(dir + "/a.aem", steady_message(60, 600));
    const auto run =
        run_tavri(dir, "--epoch 2027-01-02T00:00:00Z --duration 700 --rate 1 --attitude a.aem");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--attitude a.aem: the run from 2027-01-02T00:00:00.000Z to "
                           "2027-01-02T00:11:40.000 UTC is not within its useable span "
                           "(2027-01-02T00:00:00.000 to 2027-01-02T00:10:00.000 UTC)"),
              std::string::npos)
        << run.err;
    // --attitude together with --telemetry must end with status 2 as well. Only the status is
    // checked here.
    const auto replay = run_tavri(dir, "--telemetry x.csv --attitude a.aem");
    EXPECT_EQ(replay.status, 2);
}

} // namespace
