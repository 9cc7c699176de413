/*
 * bench_omm.cpp - reading a full public element-set catalogue (10 000
 * records, about the size of the public "active satellites" group) and
 * choosing one set of it by catalog number: as orbit mean-elements
 * messages in JSON (numbers bare, one service's habit) and CSV, and as
 * three-line sets for comparison.  The catalogue is made here, each record
 * a different satellite.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "elements/omm_catalogue.h"
#include "elements/tle_catalogue.h"

using namespace tavri_run;

namespace
{

// Makes one synthetic catalogue in three text formats and times how long choosing a single record
// from it takes. The fields function derives each record's elements from its index alone, so the
// text makers need no shared state and give the same text on every run. The JSON and CSV
// benchmarks pass their text to choose, which times one library call, while the three-line
// benchmark drives the line reader and chooser itself. All texts are built before the timed loops.
// RECORDS sizes the texts and scales the rate counters, and must stay above 5000 so that catalog
// number 45000 exists.
constexpr int RECORDS = 10000;

/* Record k: catalog number 40000 + k, elements varied with k. */
void fields(int k, char *epoch, double &n, double &e, double &i, double &node, double &w, double &m)
{
    // The limit of 40 is fixed here, so every caller's epoch buffer must hold 40 characters.
    // Record 5000 gets 2026-12-17T08:20:20.065000. The largest product, 9999 * 86413, still fits
    // an int; a much larger RECORDS would overflow it.
    std::snprintf(epoch, 40, "2026-12-%02dT%02d:%02d:%02d.%06d", 1 + k % 28, k % 24, k % 60,
                  (7 * k) % 60, (k * 86413) % 1000000);
    n = 11.0 + (k % 500) * 0.01;
    e = 0.0001 + (k % 97) * 0.001;
    // Subtracting the truncated number of whole turns wraps the angle into its range. For k =
    // 5000, 36550 - 180 * 203 leaves 10 degrees; the next three lines do the same with 360.
    i = (k * 7.31) - 180.0 * static_cast<int>((k * 7.31) / 180.0);
    node = (k * 13.7) - 360.0 * static_cast<int>((k * 13.7) / 360.0);
    w = (k * 29.3) - 360.0 * static_cast<int>((k * 29.3) / 360.0);
    m = (k * 41.9) - 360.0 * static_cast<int>((k * 41.9) / 360.0);
}

std::string json_catalogue()
{
    std::string text = "[";
    char record[1024], epoch[40];
    for (int k = 0; k < RECORDS; ++k) {
        double n, e, i, node, w, m;
        fields(k, epoch, n, e, i, node, w, m);
        // The separator goes before each record except the first, so the array has no trailing
        // comma.
        std::snprintf(record, sizeof record,
                      "%s{\"OBJECT_NAME\":\"SAT %d\",\"OBJECT_ID\":\"2026-%03dA\",\"EPOCH\":\"%s\","
                      "\"MEAN_MOTION\":%.8f,\"ECCENTRICITY\":%.7f,\"INCLINATION\":%.4f,"
                      "\"RA_OF_ASC_NODE\":%.4f,\"ARG_OF_PERICENTER\":%.4f,\"MEAN_ANOMALY\":%.4f,"
                      "\"EPHEMERIS_TYPE\":0,\"CLASSIFICATION_TYPE\":\"U\",\"NORAD_CAT_ID\":%d,"
                      "\"ELEMENT_SET_NO\":999,\"REV_AT_EPOCH\":%d,\"BSTAR\":0.00012345,"
                      "\"MEAN_MOTION_DOT\":1.234e-5,\"MEAN_MOTION_DDOT\":0}",
                      k ? ",\n" : "", k, k % 1000, epoch, n, e, i, node, w, m, 40000 + k, k);
        text += record;
    }
    return text + "]\n";
}

std::string csv_catalogue()
{
    std::string text = "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,"
                       "RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,"
                       "CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
                       "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";
    char record[512], epoch[40];
    for (int k = 0; k < RECORDS; ++k) {
        double n, e, i, node, w, m;
        fields(k, epoch, n, e, i, node, w, m);
        std::snprintf(record, sizeof record,
                      "SAT %d,2026-%03dA,%s,%.8f,%.7f,%.4f,%.4f,%.4f,%.4f,0,U,%d,999,%d,"
                      "0.00012345,1.234e-5,0\r\n",
                      k, k % 1000, epoch, n, e, i, node, w, m, 40000 + k, k);
        text += record;
    }
    return text;
}

/* The same catalogue as three-line sets (checksums unchecked: one
 * digit of the set's own, whatever its fields). */
std::string three_line_catalogue()
{
    std::string text;
    char l1[80], l2[80], name[32];
    for (int k = 0; k < RECORDS; ++k) {
        double n, e, i, node, w, m;
        char epoch[40];
        fields(k, epoch, n, e, i, node, w, m);
        std::snprintf(name, sizeof name, "SAT %d\n", k);
        // Fixed field widths make this line and the next 69 characters plus a newline, which fits
        // the 80-byte buffers.
        std::snprintf(l1, sizeof l1,
                      "1 %05dU 26%03dA   26%03d.%08d  .00001234  00000-0  12345-3 0  9990\n",
                      40000 + k, k % 1000, 1 + k % 300, (k * 4711) % 100000000);
        // Eccentricity is written as seven digits with an implied decimal point: 0.0001 becomes
        // 0001000.
        std::snprintf(l2, sizeof l2, "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%05d0\n", 40000 + k,
                      i, node, static_cast<int>(e * 1e7), w, m, n, k % 100000);
        text += std::string(name) + l1 + l2;
    }
    return text;
}

void choose(benchmark::State &state, const std::string &text)
{
    ElementSetChoice choice;
    std::string error;
    for (auto _ : state) {
        // 45000 is record 5000, halfway through the catalogue.
        if (!choose_element_set_in_any_text(text, "catalogue", "45000", 1.8e9, choice, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(choice.set.mean_motion);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    // Each iteration counts as the whole catalogue, and kIsRate divides by the measured time: 10
    // iterations in 0.2 s show as 500000 records per second.
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * RECORDS, benchmark::Counter::kIsRate);
}

void BM_OmmCatalogueJson(benchmark::State &state)
{
    choose(state, json_catalogue());
}
BENCHMARK(BM_OmmCatalogueJson)->Unit(benchmark::kMillisecond);

void BM_OmmCatalogueCsv(benchmark::State &state)
{
    choose(state, csv_catalogue());
}
BENCHMARK(BM_OmmCatalogueCsv)->Unit(benchmark::kMillisecond);

/* Three-line sets read without their checksums, as the same choice. */
void BM_ThreeLineCatalogue(benchmark::State &state)
{
    const std::string text = three_line_catalogue();
    ElementSetChoice choice;
    std::string error;
    for (auto _ : state) {
        // Chooser, line reader and line source are made anew in each iteration, so every pass
        // starts at the first line with nothing carried over, and their construction is timed too.
        ElementSetChooser chooser("catalogue", "45000", 1.8e9);
        ElementSetLines lines(false);
        const ElementSetLineSource next = text_lines(text);
        std::string_view line;
        bool longer = false;
        ElementSet set;
        TleFault fault;
        while (next(line, longer)) {
            // A set spans several lines, so many calls complete nothing; only finished sets and
            // faults reach the chooser.
            const ElementSetLines::Took took = lines.take(line, longer, set, fault);
            if (took == ElementSetLines::Took::set)
                chooser.take(set);
            else if (took == ElementSetLines::Took::fault)
                chooser.take(fault);
        }
        // The choice can be made only after the last line has been taken.
        if (!chooser.choose(choice, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(choice.set.mean_motion);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * RECORDS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreeLineCatalogue)->Unit(benchmark::kMillisecond);

} // namespace
