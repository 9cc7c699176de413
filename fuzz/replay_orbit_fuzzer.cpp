/*
 * replay_orbit_fuzzer.cpp - libFuzzer target of a recording's own orbit
 * read on from the places its earlier orbits marked (the viewer's track
 * ahead and passes over --telemetry FILE).
 *
 * Input: four bytes of seed, then the recording's text.  In the text, the
 * byte 0xff and a count n > 0 stand for n * 1024 copies of the byte before
 * them (lines beyond the 64 KiB bound within reach); 0xff 0x00 is a byte
 * 0xff itself.
 *
 * The orbit is read with marks every 16 to 271 bytes (the seed's low
 * byte), so that short texts have many, by refreshes at the times of the
 * rows the replay's reader takes with a whole state, at each such time,
 * just before and after it or half a second on (two seed bits a refresh),
 * in an order the seed shuffles; each refresh asks its time and the next
 * few rows' times and midpoints.  Every answer (known or not, the state
 * bit for bit) must be that of the orbit read from the start through the
 * replay's own reader (tests/runner/feeds/replay_orbit_reference.h); one
 * orbit without marks too.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "feeds/replay_orbit.h"
#include "feeds/telemetry_csv_reader.h"
#include "replay_orbit_reference.h"

using namespace tavri_run;
using replay_orbit_reference::FromTheStart;

namespace
{

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "replay_orbit_fuzzer: %s\n", what.c_str());
    std::abort();
}

/* The text with its runs expanded. */
std::string expanded(const std::uint8_t *data, std::size_t size)
{
    std::string text;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] != 0xff || k + 1 == size) {
            text += static_cast<char>(data[k]);
            continue;
        }
        const std::uint8_t n = data[++k];
        if (n == 0)
            text += static_cast<char>(0xff);
        else if (!text.empty())
            text.append(static_cast<std::size_t>(n) * 1024, text.back());
    }
    return text;
}

/* The times of the rows with a whole state, as the replay's reader takes
 * them. */
std::vector<double> state_times(int fd, const std::string &path)
{
    std::vector<double> times;
    TelemetryCsvReader reader(path);
    TelemetryRow row;
    std::string error;
    for (;;) {
        const TelemetryCsvReader::Next n = read_next_row(fd, reader, row, error);
        if (n == TelemetryCsvReader::Next::end)
            return times;
        if (n == TelemetryCsvReader::Next::row &&
            (row.readable & POSVEL_CHANNELS) == POSVEL_CHANNELS)
            times.push_back(row.time);
    }
}

/* A refresh asking the times asked (growing), against the orbit read
 * from the start. */
void compare(const std::string &path, const std::shared_ptr<ReplayOrbitIndex> &index,
             const std::vector<double> &asked)
{
    ReplayOrbitFeed orbit;
    std::string error;
    if (!orbit.open(path, error, index))
        fail("the orbit did not open: " + error);
    FromTheStart reference(path);
    if (!reference.opened())
        fail("the reference did not open");
    for (double t : asked) {
        orbit.advance(t);
        reference.advance(t);
        TrueState got = {}, expected = {};
        const bool known = orbit.truth()->truth_at(t, got);
        if (known != reference.truth_at(t, expected))
            fail("known at " + std::to_string(t) + ": " + (known ? "yes" : "no") +
                 ", from the start the other way");
        if (known && std::memcmp(&got, &expected, sizeof got) != 0)
            fail("the state at " + std::to_string(t) + " differs from the one read from the start");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t seed;
    std::memcpy(&seed, data, sizeof seed);
    const std::string text = expanded(data + 4, size - 4);
    if (text.size() > 4 * 65536 + 8192)
        return 0;
    const int fd = memfd_create("recording.csv", MFD_CLOEXEC);
    if (fd < 0)
        fail("memfd_create failed");
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            fail("write to the memory file failed");
        done += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (lseek(fd, 0, SEEK_SET) != 0)
        fail("lseek failed");
    std::vector<double> times = state_times(fd, path);
    if (times.size() > 200)
        times.resize(200);

    auto index = std::make_shared<ReplayOrbitIndex>(16 + (seed & 0xff));
    /* The refreshes' order: a walk through the rows by a stride the seed
     * gives, prime to their count. */
    const std::size_t count = times.size();
    std::size_t stride = 1 + ((seed >> 8) & 0xff);
    while (count > 1 && std::gcd(stride, count) != 1)
        ++stride;
    std::uint32_t bits = seed >> 16;
    for (std::size_t k = 0, i = (seed >> 24) % (count + 1); k < count;
         ++k, i = (i + stride) % count) {
        const double s = times[i % count];
        double t0 = s;
        switch ((bits >> (2 * (k % 8))) & 3) {
        case 1:
            t0 = std::nextafter(s, -HUGE_VAL);
            break;
        case 2:
            t0 = std::nextafter(s, HUGE_VAL);
            break;
        case 3:
            t0 = s + 0.5;
            break;
        default:
            break;
        }
        std::vector<double> asked = {t0};
        for (std::size_t j = i % count + 1; j < count && j <= i % count + 3; ++j) {
            asked.push_back((times[j - 1] + times[j]) / 2.0);
            asked.push_back(times[j]);
        }
        std::sort(asked.begin(), asked.end());
        compare(path, index, asked);
    }
    /* Without marks, from before the first row to past the last. */
    std::vector<double> all = {-1e300};
    for (double s : times)
        all.push_back(s);
    all.push_back(1e300);
    compare(path, nullptr, all);
    close(fd);
    return 0;
}
