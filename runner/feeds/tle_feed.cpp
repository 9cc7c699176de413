/*
 * tle_feed.cpp - an element set's orbit as telemetry.
 */
#include "tle_feed.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "astro/teme_to_j2000.h"
#include "astro/utc_epoch.h"
#include "io/run_signals.h"

namespace tavri_run
{

namespace
{

// The format must take exactly one double; a result longer than 63 characters is cut short, not
// overrun.
std::string printed(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The sign of the age becomes words: -2.5 gives "2.500 days before the set's epoch", and 0 counts
// as after.
std::string age_text(double age_days)
{
    return printed("%.3f days ", std::fabs(age_days)) +
           (age_days >= 0.0 ? "after the set's epoch" : "before the set's epoch");
}

std::string describe(const TleSettings &settings, const ElementSet &set, const char *encoding)
{
    return "SGP4 orbit of " + element_set_title(set) + ", from " + settings.path +
           (set.record > 0 ? std::string(" (") + encoding + ")" : "") + ", " +
           sampling_text(settings.sampling);
}

/* "FILE: line L: TITLE", how the set's complaints begin. */
std::string set_place(const TleSettings &settings, const ElementSet &set)
{
    // A set with a record number is placed by that record; with record 0 it is placed by its line
    // in the file.
    return settings.path +
           (set.record > 0 ? ": record " + std::to_string(set.record)
                           : ": line " + std::to_string(set.file_line)) +
           ": " + element_set_title(set);
}

} // namespace

// Fills source step by step, so after a false return it may hold a set and a partly prepared
// model; use it only after true.
bool open_tle_source(const TleSettings &settings, TleSource &source, std::string &error)
{
    ElementSetChoice choice;
    if (!read_chosen_element_set(settings.path, settings.satellite,
                                 static_cast<double>(settings.sampling.epoch_ms) / 1000.0, choice,
                                 error))
        return false;
    // The set is copied into source first, and chosen points at that copy, which check_tle_run
    // later reads for its epoch and its error text.
    source.set = choice.set;
    const ElementSet *chosen = &source.set;
    const std::string where = set_place(settings, *chosen);
    const Sgp4Error init = sgp4_init(sgp4_mean_elements(*chosen), source.model);
    // Handled apart from the other errors because its message also gives the period that sgp4_init
    // left in the model.
    if (init == Sgp4Error::deep_space) {
        error = where + " is " + sgp4_error_text(init) +
                printed(" (%.1f minutes)", source.model.period_minutes) +
                "; only near-Earth sets are propagated";
        return false;
    }
    if (init != Sgp4Error::none) {
        error = where + ": " + sgp4_error_text(init);
        return false;
    }
    source.period_seconds = source.model.period_minutes * 60.0;
    const std::int64_t epoch_ms = settings.sampling.epoch_ms;
    // Positive when the run starts after the set's epoch: a start 259200 s later gives 3 days.
    source.age_days = (static_cast<double>(epoch_ms) / 1000.0 - chosen->epoch_unix) / 86400.0;
    source.description = describe(settings, *chosen, choice.encoding);
    // Rounded to the nearest millisecond, since Unix seconds held in a double are inexact and
    // truncation could show one millisecond too few.
    const auto set_epoch_ms = static_cast<std::int64_t>(std::llround(chosen->epoch_unix * 1000.0));
    source.summary_lines = "\n  set        epoch " + format_utc_epoch(set_epoch_ms) +
                           ", host time 0 is " + age_text(source.age_days) + " (element set " +
                           std::to_string(chosen->element_number) + ", revolution " +
                           std::to_string(chosen->revolution) + ")";
    if (!choice.note.empty())
        source.summary_lines += "\n  chosen     " + choice.note;
    // Each warning goes both to the warnings list and to the summary, so the two places carry the
    // same text.
    if (!choice.warning.empty()) {
        source.warnings.push_back(choice.warning);
        source.summary_lines += "\n  warning    " + choice.warning;
    }
    // The distance counts in both directions, and exactly 14 days gives no warning.
    if (std::fabs(source.age_days) > TLE_AGE_WARNING_DAYS) {
        const std::string warning =
            "the run starts " + age_text(source.age_days) + " (more than " +
            printed("%g", TLE_AGE_WARNING_DAYS) +
            " days): SGP4's error grows with that distance; use a newer element set";
        source.warnings.push_back(warning);
        source.summary_lines += "\n  warning    " + warning;
    }
    return true;
}

namespace
{

/* The whole-run check's progress line: after a second, four times a
 * second. */
class CheckProgress
{
  public:
    CheckProgress(std::FILE *terminal, std::int64_t samples)
        : terminal_(terminal), samples_(samples), start_(Clock::now()), last_(start_)
    {
    }
    // Blanks the line with 70 spaces, on every return path of the check, but only if something was
    // drawn; shown_ stays false for a null terminal, so that is never written to.
    ~CheckProgress()
    {
        if (shown_)
            std::fprintf(terminal_, "\r%70s\r", ""), std::fflush(terminal_);
    }
    void update(std::int64_t j)
    {
        const Clock::time_point now = Clock::now();
        // last_ starts equal to start_, so the one-second wait governs the first drawing and the
        // 250 ms gap the later ones. steady_clock keeps both unaffected by changes of the system
        // time.
        if (terminal_ == nullptr || now - start_ < std::chrono::seconds(1) ||
            now - last_ < std::chrono::milliseconds(250))
            return;
        last_ = now;
        shown_ = true;
        std::fprintf(terminal_,
                     "\rtavri-run: checking SGP4 at every sample: %lld of %lld (%.0f%%)  ",
                     static_cast<long long>(j), static_cast<long long>(samples_),
                     100.0 * static_cast<double>(j) / static_cast<double>(samples_));
        std::fflush(terminal_);
    }

  private:
    using Clock = std::chrono::steady_clock;
    std::FILE *terminal_;
    std::int64_t samples_;
    Clock::time_point start_, last_;
    bool shown_ = false;
};

} // namespace

bool check_tle_run(const TleSettings &settings, const TleSource &source, double end,
                   std::string &error, std::FILE *progress)
{
    const std::int64_t epoch_ms = settings.sampling.epoch_ms;
    const double minutes_at_start =
        (static_cast<double>(epoch_ms) / 1000.0 - source.set.epoch_unix) / 60.0;
    const double rate = settings.sampling.sample_rate;
    // One more than the whole intervals, because sample 0 counts: end 10 s at 2 Hz makes 21
    // samples.
    CheckProgress shown(progress, static_cast<std::int64_t>(std::floor(end * rate)) + 1);
    for (std::int64_t j = 0;; ++j) {
        // Divides the index, as TelemetrySampler::next_sample_time does, rather than adding up
        // steps. The times tested are then the very ones TleFeed will ask for, with no accumulated
        // rounding.
        const double t = static_cast<double>(j) / rate;
        if (t > end)
            return true;
        // Reads the clock only once in 65536 samples, to keep its cost out of the loop; progress
        // can therefore be drawn no more often than that.
        if ((j & 0xffff) == 0)
            shown.update(j);
        double r[3], v[3];
        // Only the error matters here; the position and velocity are discarded. The minutes are
        // formed as in TleOrbit::state_at, so both put the same time to SGP4.
        const Sgp4Error why = sgp4_propagate(source.model, minutes_at_start + t / 60.0, r, v);
        if (why != Sgp4Error::none) {
            error = set_place(settings, source.set) + ": SGP4 gives no state at " +
                    format_utc_epoch(epoch_ms + static_cast<std::int64_t>(std::floor(t * 1000.0))) +
                    printed(" (the sample at host time %.3f s): ", t) + sgp4_error_text(why);
            return false;
        }
    }
}

// The model is copied, so the orbit does not depend on the source it came from. A run starting one
// day after the set's epoch has 1440 minutes at its start.
TleOrbit::TleOrbit(const Sgp4Model &model, double set_epoch_unix, std::int64_t run_epoch_ms)
    : model_(model),
      minutes_at_start_((static_cast<double>(run_epoch_ms) / 1000.0 - set_epoch_unix) / 60.0),
      unix_at_start_(static_cast<double>(run_epoch_ms) / 1000.0)
{
}

// Leaves state untouched when SGP4 fails, which advance_to and state_before rely on.
bool TleOrbit::state_at(double t, OrbitState &state, Sgp4Error &error) const
{
    double r[3], v[3];
    error = sgp4_propagate(model_, minutes_at_start_ + t / 60.0, r, v);
    if (error != Sgp4Error::none)
        return false;
    double m[3][3];
    // The rotation is taken at the UTC instant of t, while SGP4 above counts minutes from the
    // set's epoch; the two time scales must not be mixed.
    rotation_.matrix_at(unix_at_start_ + t, m);
    rotate_vector(m, r, state.r);
    rotate_vector(m, v, state.v);
    for (int k = 0; k < 3; ++k) {
        // SGP4 works in km and km/s; the rest of the feed expects m and m/s.
        state.r[k] *= 1000.0;
        state.v[k] *= 1000.0;
    }
    return true;
}

void TleOrbit::advance_to(double t)
{
    t_ = t;
    Sgp4Error error;
    // On failure state_ keeps the last good state, and known_ turns false, which makes the sampler
    // mark the sample unreadable. A later success sets known_ again.
    known_ = state_at(t, state_, error);
    // Only the first failure is kept, so the text names the earliest sample time without a state.
    if (!known_ && failure_.empty())
        failure_ =
            printed("SGP4 gives no state from host time %.3f s on: ", t) + sgp4_error_text(error);
}

OrbitState TleOrbit::state_before(double seconds) const
{
    OrbitState earlier;
    Sgp4Error error;
    // Serves late samples: with a delay of 1 s the first sample asks for host time -1 s, before
    // the run. If SGP4 has no state there, the current one stands in, so the caller gets a usable
    // state either way.
    return state_at(t_ - seconds, earlier, error) ? earlier : state_;
}

// Propagates afresh for t and leaves the current sample's state alone, so asking for the truth
// between samples does not disturb the telemetry.
bool TleOrbit::truth_at(double t, TrueState &state) const
{
    OrbitState s;
    Sgp4Error error;
    if (!state_at(t, s, error))
        return false;
    for (int k = 0; k < 3; ++k) {
        state.position[k] = s.r[k];
        state.velocity[k] = s.v[k];
    }
    return true;
}

// Both members take the same epoch_ms, which keeps the orbit's host time 0 and the sampler's time
// tags on one instant.
TleFeed::TleFeed(const TleSource &source, const SimulationSettings &settings)
    : orbit_(source.model, source.set.epoch_unix, settings.epoch_ms), sampler_(settings)
{
}

const TelemetryRow *TleFeed::advance(double t)
{
    // Stays null when no sample is due. At 10 Hz, going from 0.5 s to 1.0 s makes five samples and
    // returns the last; the skipped ones are still made, since each advances the orbit and the
    // fault pattern. The row belongs to the sampler and is overwritten by its next sample.
    const TelemetryRow *row = nullptr;
    /* Many samples may fall between two frames: a stopping signal ends the
     * generation (and the run) early. */
    while (sampler_.next_sample_time() <= t && !run_signals::stop_requested())
        row = &sampler_.next_sample(orbit_);
    return row;
}

} // namespace tavri_run
