/*
 * bench_ephemeris.cpp - the cost of the published-data sources of
 * tavri-run: an orbit ephemeris interpolated per sample (Hermite over 4
 * states, the default; Lagrange of degree 7), a whole telemetry sample of
 * --ephemeris beside BM_Sgp4Sample, an attitude ephemeris per sample, and
 * reading a 15-day ISS-like ephemeris (5401 states at 240 s) in KVN and
 * XML.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "feeds/aem_attitude.h"
#include "feeds/iss_simulation.h"
#include "feeds/oem_feed.h"
#include "feeds/oem_reader.h"
#include "oem_reference.h"
#include "oem_text_writer.h"

using namespace tavri_run;

namespace
{

/* Fifteen days of the simulated orbit every 240 s from 2027-01-02, as KVN
 * text, with the segment's method given by extra metadata. */
std::string fifteen_days(bool xml,
                         const std::vector<std::pair<std::string, std::string>> &extra = {})
{
    OemTextMessage m;
    OemTextSegment s;
    // 15 days are 1,296,000 s, so steps of 240 s from 0 to span inclusive give 5400 + 1 = 5401
    // states.
    const int span = 15 * 86400, spacing = 240;
    s.metadata = {{"OBJECT_NAME", "ISS"},
                  {"OBJECT_ID", "1998-067-A"},
                  {"CENTER_NAME", "EARTH"},
                  {"REF_FRAME", "EME2000"},
                  {"TIME_SYSTEM", "UTC"},
                  {"START_TIME", oem_reference::epoch_text(2027, 1, 2, 0, "UTC")},
                  {"STOP_TIME", oem_reference::epoch_text(2027, 1, 2, span, "UTC")}};
    for (const auto &kv : extra)
        s.metadata.push_back(kv);
    // The orbit is integrated rather than taken from a formula: x holds the state at time t in
    // metres and metres per second, and the loop below carries it from one epoch to the next.
    OrbitState x = state_from_elements(iss_start_elements(), EARTH_GM);
    for (int t = 0; t <= span; t += spacing) {
        OemTextState state;
        state.epoch = oem_reference::epoch_text(2027, 1, 2, t, "UTC");
        // An OEM message states positions in km and velocities in km/s, hence the division by
        // 1000.
        for (int k = 0; k < 3; ++k)
            state.r[k] = x.r[k] / 1000.0, state.v[k] = x.v[k] / 1000.0;
        s.states.push_back(state);
        // 240 / 10 = 24 Runge-Kutta steps lead to the next epoch. They come after the state is
        // stored, so the first entry is the start state itself; spacing must stay a multiple of
        // 10, or x would lag behind its epoch.
        for (int k = 0; k < spacing / 10; ++k)
            rk4_step(x, 10.0);
    }
    m.segments.push_back(s);
    return xml ? oem_xml_text(m) : oem_kvn_text(m);
}

// Both ephemerides are function-local statics, built together on the first call whichever is asked
// for, and the reference stays good until the process ends. Callers fetch it before their timing
// loop, so that the integration and parsing are not timed.
const OemEphemeris &ephemeris(bool lagrange)
{
    static const auto read = [](bool l) {
        auto e = std::make_unique<OemEphemeris>();
        std::string error;
        read_oem_text(
            fifteen_days(
                false,
                l ? std::vector<std::pair<std::string, std::string>>{{"INTERPOLATION", "LAGRANGE"},
                                                                     {"INTERPOLATION_DEGREE", "7"}}
                  : std::vector<std::pair<std::string, std::string>>{}),
            *e, error);
        return e;
    };
    static const std::unique_ptr<OemEphemeris> hermite = read(false), lagrange_7 = read(true);
    return lagrange ? *lagrange_7 : *hermite;
}

// Samples advance by 1 s, so about 240 in a row fall between the same two states before the next
// pair is needed.
void interpolate(benchmark::State &state, bool lagrange)
{
    const OemEphemeris &e = ephemeris(lagrange);
    double t = e.useable_start() + 100.0;
    OrbitState s;
    for (auto _ : state) {
        if (!e.state_at(t, s)) {
            state.SkipWithError("outside the ephemeris's span");
            return;
        }
        benchmark::DoNotOptimize(s);
        t += 1.0;
        // Wrapping here keeps t at least 100 s inside both ends of the useable span, however many
        // iterations the library chooses.
        if (t > e.useable_stop() - 100.0)
            t = e.useable_start() + 100.0;
    }
}

void BM_OemInterpolateHermite4(benchmark::State &state)
{
    interpolate(state, false);
}
BENCHMARK(BM_OemInterpolateHermite4);
void BM_OemInterpolateLagrange7(benchmark::State &state)
{
    interpolate(state, true);
}
BENCHMARK(BM_OemInterpolateLagrange7);

/* A whole 1 Hz sample of --ephemeris: interpolation, attitude, Sun, tags. */
void BM_OemSample(benchmark::State &state)
{
    OemSource source;
    // The ephemeris belongs to the static in ephemeris(), so the shared pointer gets a deleter
    // that does nothing; the default one would delete an object it does not own.
    source.ephemeris = std::shared_ptr<const OemEphemeris>(&ephemeris(false), [](auto *) {});
    source.epoch_ms = 1798848000000LL; /* 2027-01-02T00:00:00Z */
    SimulationSettings settings;
    settings.epoch_ms = source.epoch_ms;
    settings.duration = 86400.0;
    EphemerisFeed feed(source, settings);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(feed.advance(t));
        t += 1.0;
    }
}
BENCHMARK(BM_OemSample);

void BM_AemInterpolate(benchmark::State &state)
{
    std::string text = "CCSDS_AEM_VERS = 2.0\nCREATION_DATE = 2027-01-01T00:00:00\n"
                       "ORIGINATOR = B\nMETA_START\nOBJECT_NAME = ISS\nOBJECT_ID = 1998-067-A\n"
                       "REF_FRAME_A = EME2000\nREF_FRAME_B = SC_BODY_1\nATTITUDE_DIR = A2B\n"
                       "TIME_SYSTEM = UTC\nSTART_TIME = 2027-01-02T00:00:00\n"
                       "STOP_TIME = 2027-01-03T00:00:00\nATTITUDE_TYPE = QUATERNION\n"
                       "META_STOP\nDATA_START\n";
    for (int s = 0; s <= 86400; s += 10) {
        // The attitude turns at 0.0011 rad/s about the fixed axis (0.6, 0, 0.8). As 0.36 + 0.64 =
        // 1, every quaternion has unit length; the scalar part is written last.
        const double a = 0.3 + 0.0011 * s;
        char line[160];
        // Epochs use the day-of-year form: s = 86400 gives day 2 + 1 = 3 at 00:00:00, which is the
        // STOP_TIME of the header.
        std::snprintf(line, sizeof line, "2027-%03dT%02d:%02d:%02d %.15f 0 %.15f %.15f\n",
                      2 + s / 86400, s % 86400 / 3600, s % 3600 / 60, s % 60, 0.6 * std::sin(a / 2),
                      0.8 * std::sin(a / 2), std::cos(a / 2));
        text += line;
    }
    text += "DATA_STOP\n";
    AemAttitude attitude;
    std::string error;
    if (!read_aem_text(text, attitude, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double start = attitude.segments[0].useable_start;
    // Records lie 10 s apart, and tt moves in whole seconds from an offset of 3.5 s, so samples
    // fall between records and not on one.
    double tt = start + 3.5, q[4];
    for (auto _ : state) {
        if (!attitude.attitude_at(tt, q)) {
            state.SkipWithError("outside the attitude's span");
            return;
        }
        benchmark::DoNotOptimize(q);
        tt += 1.0;
        if (tt > start + 86000.0)
            tt = start + 3.5;
    }
}
BENCHMARK(BM_AemInterpolate);

void read_fifteen_days(benchmark::State &state, bool xml)
{
    const std::string text = fifteen_days(xml);
    for (auto _ : state) {
        // A new ephemeris for each pass makes every iteration a complete read, with its allocation
        // and release inside the timing; the text itself is made once, beforehand.
        OemEphemeris e;
        std::string error;
        if (!read_oem_text(text, e, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(e.state_count());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_OemRead15DaysKvn(benchmark::State &state)
{
    read_fifteen_days(state, false);
}
BENCHMARK(BM_OemRead15DaysKvn)->Unit(benchmark::kMillisecond);
void BM_OemRead15DaysXml(benchmark::State &state)
{
    read_fifteen_days(state, true);
}
BENCHMARK(BM_OemRead15DaysXml)->Unit(benchmark::kMillisecond);

} // namespace
