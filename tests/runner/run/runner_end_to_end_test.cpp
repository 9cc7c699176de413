/*
 * runner_end_to_end_test.cpp - tavri-run with the real plug-in module:
 * replayed frames equal an in-process run of the module, runs repeat byte
 * for byte, the clock rule (sidereal day, six hours), the simulated orbit
 * as the plug-in sees it, the scene options, the picture and the log.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "run/virtual_clock.h"
#include "runner_test_util.h"
#include "vendra_test_support.h"

using namespace tavri_run;

namespace
{

using runner_test::csv_numbers;
using runner_test::expect_gps_time_tags;
using runner_test::read_file;
using runner_test::run_tavri;
using runner_test::test_directory;
using runner_test::write_file;
namespace ks = keshisp_standin;

// The column order here must agree with the Column enum and with the rows that run_in_process
// builds. All three have 22 entries, so a column added to one has to be added to the other two at
// the same position.
const char *const HEADER =
    "frame,time,EARTH.P,EARTH.Y,EARTH_DIR.P,EARTH_DIR.Y,EARTH_DIR.R,HORIZON.z,ISS_STATE.x,"
    "ISS_STATE.attrib,ISS_INERTIAL_ATT.P,ISS_INERTIAL_ATT.Y,ISS_INERTIAL_ATT.R,J2000_ATT.P,"
    "J2000_ATT.Y,J2000_ATT.R,SOLAR_LOS_ATT.P,SOLAR_LOS_ATT.Y,SOLAR_LOS_ATT.R,ISS_INERTIAL_POS.x,"
    "ISS_INERTIAL_POS.y,ISS_INERTIAL_POS.z";

/* Column indices of the output CSV. */
enum Column {
    FRAME,
    TIME,
    EARTH_P,
    EARTH_Y,
    // EARTH_DIR.P and EARTH_DIR.Y, columns 4 and 5, have no names here. The explicit 6 keeps the
    // enumerators after it in step with the header: HORIZON_Z is 7, ISS_STATE_X is 8.
    EARTH_DIR_R = 6,
    HORIZON_Z,
    ISS_STATE_X,
    ISS_STATE_ATTRIB,
    ISS_ATT_P,
    ISS_ATT_Y,
    ISS_ATT_R,
    J2_ATT_P,
    J2_ATT_Y,
    J2_ATT_R,
    SUN_P,
    SUN_Y,
    SUN_R,
    POS_X_12,
    POS_Y_12,
    POS_Z_12,
    // One past the last column, 22: the width each row must have and the bound of the loops over
    // columns.
    COLUMNS
};

using Table = std::vector<std::vector<double>>;

/* The rows of an output CSV after its header, which must be the header. */
Table read_frames(const std::string &path)
{
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    // A wrong header is recorded without ending the read, so the rows are still parsed and the
    // caller's own checks run too.
    EXPECT_EQ(line, HEADER);
    Table rows;
    while (std::getline(in, line)) {
        const std::vector<double> row = csv_numbers(line);
        EXPECT_EQ(row.size(), static_cast<std::size_t>(COLUMNS)) << line;
        rows.push_back(row);
    }
    return rows;
}

/* A recorded pass of a circular 51.6 degree orbit, one sample a second,
 * with an unreadable LVLH element at 9 s, a sample 5 km off at 13 s (the
 * plausibility test rejects it) and a repeated sample at 15 s. */
struct Recording {
    struct Row {
        double time;
        ks::Sample sample;
        // The sample itself keeps its number. csv() turns this flag into an empty cell and
        // run_in_process into an unreadable channel, the same loss as each side sees it.
        bool lvlh_2_missing = false;
    };
    std::vector<Row> rows;

    Recording()
    {
        // Angular rate of a circular orbit, sqrt(mu / r^3): with r = 6788137 m it is about 0.00113
        // rad/s, so the 24 s of the recording cover about 1.6 degrees of arc.
        const double rate = std::sqrt(3.986012e14 / std::pow(6378137.0 + 410000.0, 3));
        // 25 samples, at 0 to 24 s. The last time also sets the length of a replay that gives no
        // duration, so the frame counts the tests expect depend on it.
        for (int j = 0; j <= 24; ++j) {
            Row r{static_cast<double>(j),
                  vendra_test::iss_sample(0.3 + rate * j, 5000.0 + j, 0.25)};
            // The first element is a cosine and the last the sine of the same angle, so the
            // quaternion has unit length for every j while the attitude changes from sample to
            // sample.
            for (int k = 0; k < 4; ++k)
                r.sample.lvlh_quat[k] =
                    k == 0 ? std::cos(0.02 * j) : (k == 3 ? std::sin(0.02 * j) : 0.0);
            r.sample.j2000_quat[0] = std::cos(0.01 * j),
            r.sample.j2000_quat[1] = std::sin(0.01 * j);
            r.sample.j2000_quat[2] = r.sample.j2000_quat[3] = 0.0;
            // The vector has length sqrt(1 + 0.04), about 1.02, so it is close to a unit vector
            // but not one.
            r.sample.solar_los[0] = std::cos(0.1 * j), r.sample.solar_los[1] = std::sin(0.1 * j);
            r.sample.solar_los[2] = 0.2;
            if (j == 9)
                r.lvlh_2_missing = true;
            // Only this sample's x moves. The sample at 14 s is computed afresh from the orbit, so
            // the recording is back on the track one second later.
            if (j == 13)
                r.sample.pos[0] += 5000.0;
            // rows.back() is the sample at 14 s, because the current one is not stored yet. Its
            // time tags are copied with the rest, while r.time stays 15: the row is new to the
            // replay but its content is not. This has to come after the assignments above, which
            // it overwrites.
            if (j == 15)
                r.sample = rows.back().sample;
            rows.push_back(r);
        }
    }

    std::string csv() const
    {
        std::string text = "time";
        for (const std::string &name : ks::all_names())
            text += "," + name;
        text += "\n";
        for (const Row &r : rows) {
            char cell[64];
            // Seventeen significant digits bring a double back bit for bit when it is parsed. The
            // replay can then be compared with the in-process run without a tolerance; fewer
            // digits would make the two inputs differ.
            std::snprintf(cell, sizeof cell, "%.17g", r.time);
            text += cell;
            for (const std::string &name : ks::all_names()) {
                text += ",";
                // The comma is already written, so skipping the value leaves an empty cell and the
                // later columns stay under their names.
                if (r.lvlh_2_missing && name == ks::LVLH_QUAT[2])
                    continue;
                std::snprintf(cell, sizeof cell, "%.17g", value(r.sample, name));
                text += cell;
            }
            text += "\n";
        }
        return text;
    }

    static double value(const ks::Sample &s, const std::string &name)
    {
        if (name == ks::COARSE_TIME_TAG)
            return s.coarse_time_tag;
        if (name == ks::FINE_TIME_TAG)
            return s.fine_time_tag;
        for (int i = 0; i < 3; ++i) {
            if (name == ks::POSITION[i])
                return s.pos[i];
            if (name == ks::VELOCITY[i])
                return s.vel[i];
            if (name == ks::SOLAR_LOS[i])
                return s.solar_los[i];
        }
        for (int i = 0; i < 4; ++i) {
            if (name == ks::J2000_QUAT[i])
                return s.j2000_quat[i];
            if (name == ks::LVLH_QUAT[i])
                return s.lvlh_quat[i];
        }
        // Reached only by a name that matches no field above, for instance one added to
        // all_names() but not here. The test then fails by that name, and the 0 merely lets the
        // text be completed.
        ADD_FAILURE() << name;
        return 0.0;
    }
};

// The same instant in two forms: the number drives the in-process clock and the expected times,
// the text goes to the command line. Change both together, or the comparisons fail.
constexpr std::int64_t EPOCH_MS = 1575914400250LL; /* 2019-12-09T18:00:00.250Z */
const char *const EPOCH = "2019-12-09T18:00:00.250Z";

// NaN counts as equal to NaN, which == alone would deny. All other values must be exactly equal,
// with no tolerance.
bool same_value(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

/* One host-log entry of the in-process run, with its frame. */
struct Logged {
    std::int64_t frame;
    double time;
    tavri_host::LogEntry entry;
};

/* The plug-in run in this process, frame by frame as the runner's rules
 * say, without the runner's own code apart from its clock. */
Table run_in_process(const Recording &rec, double rate, std::int64_t frames,
                     const std::vector<std::string> &options, std::vector<Logged> &log)
{
    vendra_test::make_kivo_scene();
    // The log sink below reads these two through references. Entries logged while the module loads
    // therefore carry frame -1 and time 0, and later ones carry the frame being run.
    std::int64_t frame = -1;
    double time = 0.0;
    tavri_host::set_log_sink([&](const tavri_host::LogEntry &e) {
        log.push_back({frame, time, e});
    });
    // This run bypasses the runner, so the scene's starting values are set by hand. They are in
    // place before the module loads and must match what the runner sets up, or the tables differ.
    tavri_host::node("EARTH")->attrib = 2;
    tavri_host::node("ISS_INERTIAL_ATT")->attrib = 4;
    TVV_double_on = 1;
    ks::publish();
    // The clock starts before the module is loaded, so time read during loading is already virtual
    // and does not depend on the day the test runs.
    virtual_clock::start(EPOCH_MS);
    const auto loaded = tavri_host::load_plugin(vendra_test::module_path(), options);
    EXPECT_TRUE(loaded.loaded && loaded.status == 1) << loaded.error;
    auto n = [](const char *name) { return tavri_host::node(name); };
    Table rows;
    std::size_t current = 0;
    for (std::int64_t k = 0; k < frames; ++k) {
        // The time is divided out anew for each frame and not summed up, so no rounding error
        // builds up and the value can equal the runner's time column exactly.
        const double t = static_cast<double>(k) / rate;
        bool changed = false;
        // current counts the rows already due, so the row in force is current - 1. A row is due at
        // its own time: at 30 frames a second, frame 29 (0.967 s) still has row 0, and frame 30
        // (1.0 s) moves on to row 1. If several rows fall due at once, only the newest is
        // delivered.
        while (current < rec.rows.size() && rec.rows[current].time <= t)
            ++current, changed = true;
        if (changed) {
            const Recording::Row &r = rec.rows[current - 1];
            // The whole sample goes in first and the unreadable mark is laid over it. Between rows
            // nothing is set, so the plug-in meets the same sample again.
            ks::set_sample(r.sample);
            if (r.lvlh_2_missing)
                ks::set_unreadable(ks::LVLH_QUAT[2]);
        }
        // Host time, virtual clock and the log's frame and time are all moved to this frame before
        // it runs, because the plug-in may read or log them during the call.
        tavri_host::set_seconds(t);
        virtual_clock::set_host_time(t);
        frame = k, time = t;
        tavri_host::run_frame();
        // The values are taken after the frame has run, in the order of the header and the Column
        // enum.
        rows.push_back({static_cast<double>(k),
                        t,
                        n("EARTH")->P,
                        n("EARTH")->Y,
                        n("EARTH_DIR")->P,
                        n("EARTH_DIR")->Y,
                        n("EARTH_DIR")->R,
                        n("HORIZON")->z,
                        n("ISS_STATE")->x,
                        static_cast<double>(n("ISS_STATE")->attrib),
                        n("ISS_INERTIAL_ATT")->P,
                        n("ISS_INERTIAL_ATT")->Y,
                        n("ISS_INERTIAL_ATT")->R,
                        n("J2000_ATT")->P,
                        n("J2000_ATT")->Y,
                        n("J2000_ATT")->R,
                        n("SOLAR_LOS_ATT")->P,
                        n("SOLAR_LOS_ATT")->Y,
                        n("SOLAR_LOS_ATT")->R,
                        n("ISS_INERTIAL_POS")->x,
                        n("ISS_INERTIAL_POS")->y,
                        n("ISS_INERTIAL_POS")->z});
    }
    virtual_clock::stop();
    // The sink holds references to locals of this function and to the caller's log, so it must be
    // removed before they go out of scope.
    tavri_host::set_log_sink({});
    return rows;
}

TEST(RunnerReplay, FramesAndLogEqualTheModuleRunInProcess)
{
    const std::string dir = test_directory();
    const Recording rec;
    write_file(dir + "/rec.csv", rec.csv());
    // Neither frames nor a duration is given, so the recording's last time ends the run: 24 s at
    // 30 frames a second, both ends included, is 721 frames.
    const auto r = run_tavri(dir, std::string("--telemetry rec.csv --epoch ") + EPOCH +
                                      " --rate 30 --out f.csv --log l.jsonl"
                                      " --plugin-option=-debug_state --plugin-option=-debug_oe");
    ASSERT_EQ(r.status, 0) << r.err;
    const Table replay = read_frames(dir + "/f.csv");
    ASSERT_EQ(replay.size(), 24u * 30u + 1u) << "frames k with k/30 <= 24, the last row's time";

    std::vector<Logged> log;
    const Table expected = run_in_process(rec, 30.0, static_cast<std::int64_t>(replay.size()),
                                          {"-debug_state", "-debug_oe"}, log);
    // The assertion ends the test at the first difference. Once one frame differs, the later ones
    // may differ as well and would bury the place where it began.
    for (std::size_t k = 0; k < replay.size(); ++k)
        for (int c = 0; c < COLUMNS; ++c)
            ASSERT_TRUE(same_value(replay[k][c], expected[k][c]))
                << "frame " << k << " column " << c << ": " << replay[k][c] << " vs "
                << expected[k][c];

    /* The run went through every state: propagated frames, samples taken
     * up (ISS_STATE.x 0 and 1 both seen), the LVLH warning, a rejection. */
    int fresh = 0, stale = 0;
    for (const auto &row : replay)
        fresh += row[ISS_STATE_X] == 0.0, stale += row[ISS_STATE_X] == 1.0;
    // These counts keep the comparison from being hollow: two tables that never took up a sample
    // would be equal too. With 25 samples in 721 frames, most frames have to be stale.
    EXPECT_GT(fresh, 0);
    EXPECT_GT(stale, 600);
    EXPECT_NE(replay.back()[EARTH_Y], 0.0);

    std::istringstream lines(read_file(dir + "/l.jsonl"));
    std::string line;
    std::size_t i = 0;
    // The assertion inside the loop catches a file with more lines than the in-process log, and
    // the count after the loop one with fewer.
    for (; std::getline(lines, line); ++i) {
        ASSERT_LT(i, log.size());
        // ordered_json keeps the keys in the order of the file. The plain json type sorts them,
        // and the key order could not be checked.
        const auto j = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys;
        for (const auto &item : j.items())
            keys.push_back(item.key());
        ASSERT_EQ(keys,
                  (std::vector<std::string>{"frame", "time", "level", "file", "line", "text"}));
        EXPECT_EQ(j["frame"].get<std::int64_t>(), log[i].frame);
        EXPECT_EQ(j["time"].get<double>(), log[i].time);
        EXPECT_EQ(j["level"],
                  log[i].entry.level == tavri_host::Level::status ? "status" : "warning");
        EXPECT_EQ(j["file"], log[i].entry.file);
        EXPECT_EQ(j["line"].get<int>(), log[i].entry.line);
        EXPECT_EQ(j["text"], log[i].entry.text);
    }
    EXPECT_EQ(i, log.size());
    EXPECT_GT(i, 100u) << "-debug_state reached the plug-in";
    const std::string text = read_file(dir + "/l.jsonl");
    // The search runs over the raw file, where JSON escapes the message's line feed as a backslash
    // and an n, hence the doubled backslash. The spelling is the one the log must contain.
    EXPECT_NE(text.find("WARNING!  Unable to get ISS LVLH to Body Quaterion\\n"),
              std::string::npos);
    EXPECT_NE(text.find("Ack.  Ignoring ISP Data set"), std::string::npos) << "the 5 km jump";
}

/* EARTH.Y of the frames from 3 s on of a replay at the given epoch. */
std::vector<double> longitudes(const std::string &dir, const char *epoch)
{
    // The epoch also names the output file, so several calls in one directory keep separate
    // tables.
    const auto r = run_tavri(dir, std::string("--telemetry rec.csv --rate 10 --quiet --epoch ") +
                                      epoch + " --out " + epoch + ".csv");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<double> lon;
    // Leaves out the first frames, before a position is established. At 10 frames a second the run
    // has 241 frames and the first 30 are dropped, so 211 remain, above the 200 the caller asks
    // for.
    for (const auto &row : read_frames(dir + "/" + epoch + ".csv"))
        if (row[TIME] >= 3.0)
            lon.push_back(row[EARTH_Y]);
    return lon;
}

double angle_difference(double a, double b)
{
    // Wraps the difference into -180 to 180 degrees, so longitudes on either side of the date line
    // compare as near: -179.9 minus 179.9 is -359.8, which becomes 0.2.
    return std::remainder(a - b, 360.0);
}

TEST(RunnerClock, SiderealDayApartSameLongitudesSixHoursApartQuarterTurn)
{
    const std::string dir = test_directory();
    write_file(dir + "/rec.csv", Recording().csv());
    const auto base = longitudes(dir, "2019-12-09T18:00:00.000Z");
    /* one sidereal day, 86164.0905 s, to the millisecond */
    const auto sidereal = longitudes(dir, "2019-12-10T17:56:04.091Z");
    const auto six_hours = longitudes(dir, "2019-12-10T00:00:00.000Z");
    // All three runs replay the same recording, so index k is the same host time and the same
    // inertial position in each list. The sizes must agree before they are compared element by
    // element.
    ASSERT_EQ(base.size(), sidereal.size());
    ASSERT_EQ(base.size(), six_hours.size());
    ASSERT_GT(base.size(), 200u);
    for (std::size_t k = 0; k < base.size(); ++k) {
        /* A sidereal day later the Earth has turned once relative to the
         * stars; left over: precession and nutation of one day (0.00014
         * degree in right ascension), the 0.4 ms rounding of the day to
         * milliseconds (2e-6 degree) and the single precision of the
         * longitude (1e-5 degree): 0.001 degree holds them. */
        EXPECT_NEAR(angle_difference(sidereal[k], base[k]), 0.0, 0.001) << k;
        /* Six hours of solar time turn the Earth by 6 h * 15.0410686
         * degree/h = 90.2464 degrees: the same inertial position lies that
         * much further west; the same 0.001 degree holds the rest. */
        EXPECT_NEAR(angle_difference(six_hours[k], base[k]), -90.2464, 0.001) << k;
    }
}

TEST(RunnerRepeat, TwoRunsAreByteIdenticalAndSavedTelemetryReplaysThem)
{
    const std::string dir = test_directory();
    const std::string common =
        std::string("--epoch ") + EPOCH + " --faults all --seed 5 --frames 30000 --quiet";
    // Only the first run saves its telemetry, so the comparison with the second also shows that
    // saving leaves the other outputs unchanged.
    ASSERT_EQ(run_tavri(dir, common + " --out-dir a --save-telemetry a/tm.csv").status, 0);
    ASSERT_EQ(run_tavri(dir, common + " --out-dir b").status, 0);
    for (const char *file : {"frames.csv", "host-log.jsonl", "ground-track.svg"}) {
        const std::string a = read_file(dir + "/a/" + file), b = read_file(dir + "/b/" + file);
        // Two empty files would compare as equal, so each must have real content first.
        EXPECT_GT(a.size(), 1000u) << file;
        EXPECT_TRUE(a == b) << file << " differs between two runs";
    }
    // No fault options or seed are passed: the saved samples must already carry the effect of the
    // faults, and applying them again would change the frames.
    const auto replay =
        run_tavri(dir, std::string("--epoch ") + EPOCH +
                           " --telemetry a/tm.csv --frames 30000 --quiet --out-dir c");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(read_file(dir + "/a/frames.csv") == read_file(dir + "/c/frames.csv"))
        << "the saved telemetry replays to the same frames";
    EXPECT_TRUE(read_file(dir + "/a/host-log.jsonl") == read_file(dir + "/c/host-log.jsonl"));
}

// A simulated recording made for an earlier date carries that date's GPS
// seconds: Unix seconds since 1980-01-06 plus TAI - UTC of ERFA's table
// less 19 s (6 s in 1990, 14 s in 2008, 18 s since 2017).
TEST(RunnerRepeat, SavedTelemetryTagsCarryTheLeapSecondsOfTheirDate)
{
    struct Case {
        const char *epoch;
        int year, month, day;
        double unix_seconds;
    };
    // The last number is the epoch in Unix seconds and must match the text. For 1990 the rule
    // above gives 645408000 - 315964800 + 6 = 329443206 GPS seconds.
    const Case cases[] = {{"1990-06-15T00:00:00Z", 1990, 6, 15, 645408000.0},
                          {"2008-09-20T12:30:00Z", 2008, 9, 20, 1221913800.0},
                          {"2019-12-09T18:00:00Z", 2019, 12, 9, 1575914400.0}};
    const std::string dir = test_directory();
    for (const Case &c : cases) {
        ASSERT_EQ(run_tavri(dir, std::string("--epoch ") + c.epoch +
                                     " --frames 30 --quiet --out-dir o --save-telemetry o/tm.csv")
                      .status,
                  0);
        double tai_minus_utc;
        // ERFA returns 0 only for a date it takes without a warning or an error, so the expected
        // tags never rest on a doubtful leap-second count.
        ASSERT_EQ(eraDat(c.year, c.month, c.day, 0.0, &tai_minus_utc), 0);
        int rows = 0;
        // A fatal assertion inside a helper returns only from the helper. This wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(expect_gps_time_tags(read_file(dir + "/o/tm.csv"), c.unix_seconds,
                                                     tai_minus_utc, c.epoch, rows));
        EXPECT_GT(rows, 0) << c.epoch;
    }
}

/* A number from the summary line that begins with label. */
double summary_number(const std::string &summary, const std::string &label, int index)
{
    // The line feed and the two spaces tie the label to the beginning of a summary line, so the
    // same word further along a line is not taken. They are also the 3 characters skipped below.
    const std::size_t at = summary.find("\n  " + label);
    EXPECT_NE(at, std::string::npos) << label;
    std::istringstream line(summary.substr(at + 3 + label.size()));
    std::vector<double> numbers;
    std::string word;
    // Words are split at blanks, and those that begin with a number are kept. "frames     1000 of
    // 1000 (host time 0 to 16.650 s)" gives 1000, 1000, 0 and 16.65 for index 0 to 3, while
    // "(host" gives nothing because of its bracket.
    while (line >> word && word != "\n") {
        char *end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str())
            numbers.push_back(v);
        // The extraction would skip the line feed as a blank and go on collecting numbers from the
        // next line, so the end of the line is looked for here.
        if (line.peek() == '\n')
            break;
    }
    EXPECT_GT(numbers.size(), static_cast<std::size_t>(index)) << label;
    // NaN fails every near, less or greater check, so a missing number cannot pass in the caller.
    return numbers.size() > static_cast<std::size_t>(index) ? numbers[index] : NAN;
}

TEST(RunnerSimulation, OneOrbitAsThePlugInSeesIt)
{
    const std::string dir = test_directory();
    // With no frames, duration or telemetry given, the run is the simulation's default of one
    // orbit. It is not quiet, because the checks below read the printed summary.
    const auto r = run_tavri(dir, std::string("--epoch ") + EPOCH + " --rate 10 --out-dir out");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &s = r.out;
    /* One orbit of about 92.5 minutes at 10 frames a second. */
    EXPECT_NEAR(summary_number(s, "frames", 0), 55500.0, 500.0) << s;
    /* The plug-in's geodetic latitude peaks near the inclination, its
     * altitude (on its own ellipsoid, single precision) stays near the
     * simulated 400-425 km. */
    EXPECT_NEAR(summary_number(s, "latitude", 0), -51.7, 0.3) << s;
    EXPECT_NEAR(summary_number(s, "latitude", 1), 51.7, 0.3) << s;
    EXPECT_GT(summary_number(s, "altitude", 0), 395.0) << s;
    EXPECT_LT(summary_number(s, "altitude", 1), 430.0) << s;
    /* One orbit sweeps all longitudes but the 23 degrees the Earth turns
     * under it. */
    EXPECT_GT(summary_number(s, "longitude", 1) - summary_number(s, "longitude", 0), 330.0) << s;
    EXPECT_EQ(summary_number(s, "host log", 0), 0.0) << "no warnings without faults";
    EXPECT_NE(s.find("out/frames.csv"), std::string::npos);
    EXPECT_NE(s.find("out/ground-track.svg"), std::string::npos);
    EXPECT_NE(s.find("out/host-log.jsonl"), std::string::npos);
    EXPECT_NE(s.find("frames per second"), std::string::npos);
    // The leading blank matters: without it "10 rejected" would match too.
    EXPECT_NE(s.find(" 0 rejected"), std::string::npos) << s;

    /* The plug-in's standard-error lines (it waits for the time tag to
     * change once, one line a frame) go to their file, not the terminal. */
    const std::string waits = read_file(dir + "/out/plugin-stderr.txt");
    EXPECT_NE(waits.find("---Wait for valid data to initialize orb state\n"), std::string::npos);
    EXPECT_EQ(r.err.find("---Wait"), std::string::npos) << r.err;
    EXPECT_NE(s.find("out/plugin-stderr.txt"), std::string::npos) << s;

    /* The picture is well-formed XML and has a track, arrows and ends. */
    const std::string svg = dir + "/out/ground-track.svg";
    // xmllint must be on the path. It prints nothing for well-formed input and exits with 0 only
    // then.
    EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
    const std::string picture = read_file(svg);
    for (const char *part : {"<svg xmlns=\"http://www.w3.org/2000/svg\"", "<polyline", "<polygon",
                             ">start<", ">end<", "id=\"graticule\""})
        EXPECT_NE(picture.find(part), std::string::npos) << part;
}

TEST(RunnerSimulation, FaultsShowAsRejectionsWarningsAndMarks)
{
    const std::string dir = test_directory();
    const auto r = run_tavri(dir, std::string("--epoch ") + EPOCH +
                                      " --rate 10 --faults late,drop,outage --out f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(summary_number(r.out, "samples", 3), 50.0) << "late samples rejected\n" << r.out;
    EXPECT_GT(summary_number(r.out, "host log", 0), 50.0) << "dropped values warned\n" << r.out;
    int marked = 0;
    // Only the bit of value 4 is tested, so other bits in the attribute do not affect the count.
    for (const auto &row : read_frames(dir + "/f.csv"))
        marked += (static_cast<int>(row[ISS_STATE_ATTRIB]) & 4) != 0;
    EXPECT_GT(marked, 100) << "ISS_STATE flagged during the outage";
}

struct SceneCase {
    // Each is 0 or 1 and is passed on as a command-line option; the cases below cover all four
    // combinations.
    int double_on, lvlh_gate;
};

class RunnerScene : public ::testing::TestWithParam<SceneCase>
{
};

TEST_P(RunnerScene, DoubleOnAndLvlhGateReachTheScene)
{
    const SceneCase c = GetParam();
    const std::string dir = test_directory();
    const auto r =
        run_tavri(dir, std::string("--epoch ") + EPOCH + " --frames 300 --quiet" + " --double-on " +
                           std::to_string(c.double_on) + " --lvlh-gate " +
                           std::to_string(c.lvlh_gate) + " --out f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const Table rows = read_frames(dir + "/f.csv");
    ASSERT_EQ(rows.size(), 300u);
    /* Frame 0 only finds the telemetry channel: every field is still 0. */
    for (int col = 0; col < COLUMNS; ++col) {
        if (col != FRAME) {
            EXPECT_EQ(rows[0][col], 0.0) << "column " << col;
        }
    }
    const auto &last = rows.back();
    // This yaw must be set whatever the options are. It shows that the plug-in has produced output
    // by the last frame, so a zero in the next two checks comes from the option and not from a run
    // that never got going.
    EXPECT_NE(last[J2_ATT_Y], 0.0);
    // Comparing the two truth values checks both directions: the field must be filled when the
    // option is on and must stay exactly 0 when it is off.
    EXPECT_EQ(last[POS_X_12] != 0.0, c.double_on == 1);
    EXPECT_EQ(last[ISS_ATT_Y] != 0.0, c.lvlh_gate == 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerScene,
                         ::testing::Values(SceneCase{1, 1}, SceneCase{0, 1}, SceneCase{1, 0},
                                           SceneCase{0, 0}));

TEST(RunnerClock, ModuleReadsEpochPlusTruncatedHostTimeEveryFrame)
{
    const std::string dir = test_directory();
    // At 7 frames a second most frame times are not whole milliseconds, so cutting off and
    // rounding give different results: frame 1 is at 142.857 ms, which must count as 142 and not
    // 143.
    const auto r = run_tavri(dir, std::string("--plugin ") + CLOCK_PROBE_MODULE + " --epoch " +
                                      EPOCH + " --rate 7 --duration 30 --out f.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const Table rows = read_frames(dir + "/f.csv");
    ASSERT_EQ(rows.size(), 211u) << "frames k with k/7 <= 30";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double t = static_cast<double>(k) / 7.0;
        ASSERT_EQ(rows[k][FRAME], static_cast<double>(k));
        ASSERT_EQ(rows[k][TIME], t);
        // The probe leaves whole seconds in EARTH.P and nanoseconds in EARTH.Y. For frame 1 these
        // are 1575914400 and 392000000, together 1575914400392 ms, the epoch's 250 ms plus 142.
        const auto ms = static_cast<std::int64_t>(rows[k][EARTH_P]) * 1000 +
                        static_cast<std::int64_t>(rows[k][EARTH_Y]) / 1000000;
        ASSERT_EQ(ms, EPOCH_MS + static_cast<std::int64_t>(std::floor(t * 1000.0))) << k;
        ASSERT_EQ(std::fmod(rows[k][EARTH_Y], 1e6), 0.0) << "whole milliseconds";
        // The probe counts its calls in ISS_STATE.x. A frame skipped or run twice would shift this
        // value against k.
        ASSERT_EQ(rows[k][ISS_STATE_X], static_cast<double>(k + 1)) << "one call per frame";
    }
}

TEST(RunnerFrames, DurationCountsFramesUpToAndIncludingIt)
{
    struct Case {
        const char *arguments;
        std::size_t frames;
    };
    // Frame k belongs to the run when k / rate <= duration. At rate 60, 0.99 s allows k up to 59,
    // hence 60 frames, and a duration of 0 still has frame 0. At rate 10, 3 / 10 equals 0.3
    // exactly as a double, which gives 4; adding up 0.1 three times would exceed 0.3 and lose the
    // last one.
    const Case cases[] = {{"--rate 60 --duration 1", 61},  {"--rate 60 --duration 0.99", 60},
                          {"--rate 60 --duration 0", 1},   {"--rate 3 --duration 0.1", 1},
                          {"--rate 10 --duration 0.3", 4}, {"--frames 17", 17}};
    const std::string dir = test_directory();
    // Every case writes the same f.csv, and some runs are shorter than the one before, so the
    // counts also require that an old file is replaced and not partly overwritten.
    for (const Case &c : cases) {
        const auto r = run_tavri(dir, std::string("--plugin ") + CLOCK_PROBE_MODULE + " --epoch " +
                                          EPOCH + " --quiet --out f.csv " + c.arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_frames(dir + "/f.csv").size(), c.frames) << c.arguments;
    }
}

} // namespace
