/*
 * tle_feed.h - telemetry of a real orbit: an element set propagated by SGP4
 * to each sample time, turned from TEME into J2000, and sampled as the
 * built-in simulation samples its own orbit (time tags, LVLH attitude, Sun
 * line of sight, faults).
 */
#ifndef TAVRI_RUN_TLE_FEED_H
#define TAVRI_RUN_TLE_FEED_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "astro/sgp4.h"
#include "astro/teme_to_j2000.h"
#include "elements/tle_catalogue.h"
#include "elements/tle_parse.h"
#include "iss_simulation.h"
#include "model/telemetry_feed.h"
#include "telemetry_sampler.h"

namespace tavri_run
{

/* Distance (days) between the run's epoch and the set's epoch beyond which
 * a run is warned about: SGP4's error grows by kilometres a day. */
constexpr double TLE_AGE_WARNING_DAYS = 14.0;

/* The element set of a run, chosen and made ready for SGP4. */
struct TleSource {
    ElementSet set;
    Sgp4Model model;
    double period_seconds = 0.0;       /* of the mean motion */
    double age_days = 0.0;             /* run epoch less the set's epoch */
    std::string description;           /* one line: the set, the file, the sampling */
    std::string summary_lines;         /* "\n  set ..." (and "\n  warning ..."), for the summary */
    std::vector<std::string> warnings; /* malformed sets passed over, the age; for stderr */
};

/* What a run asks of an element set. */
struct TleSettings {
    std::string path;            /* the file of element sets */
    std::string satellite;       /* the set's name or catalog number; empty: the first */
    SimulationSettings sampling; /* the run's epoch and how its telemetry is sampled */
};

/* Given: settings.  Returned: source, its set chosen as
 * read_chosen_element_set chooses (the run's start: the sampling's epoch).
 * False with error when the file cannot be read or its chosen set is
 * malformed ("FILE: line L, column C: what"), no set is chosen, or the set
 * is a deep-space one. */
bool open_tle_source(const TleSettings &settings, TleSource &source, std::string &error);

/* Given: settings, the source open_tle_source made of them, the host
 * time (s) of the run's last frame, and progress: a terminal for a
 * progress line (null: none).  False with error naming the first sample
 * time (j / sample rate, up to end, the last frame's sample included) at
 * which SGP4 gives no state, so that a set that decays, or dips below the
 * ground at a perigee for a few seconds, is refused before any frame
 * rather than going silent mid-run.  About 0.3 microseconds a sample
 * (tavri_bench BM_TleWholeRunCheckOfADay: a day at 1 Hz in 28 ms, so a day
 * at 1000 Hz in about 28 s); a check that takes more than a second shows
 * "checking SGP4 at every sample: N of M (P%)" on progress, updated four
 * times a second and cleared at the end. */
bool check_tle_run(const TleSettings &settings, const TleSource &source, double end,
                   std::string &error, std::FILE *progress = nullptr);

/* The set's orbit in J2000 at host times, from SGP4 evaluated once per
 * sample. */
class TleOrbit : public SampledOrbit, public TruthSource
{
  public:
    TleOrbit(const Sgp4Model &model, double set_epoch_unix, std::int64_t run_epoch_ms);

    /* The state at host time t (m, m/s, J2000); false with the reason
     * when SGP4 gives none. */
    bool state_at(double t, OrbitState &state, Sgp4Error &error) const;

    void advance_to(double t) override;
    bool known() const override { return known_; }
    const OrbitState &state() const override { return state_; }
    OrbitState state_before(double seconds) const override;

    bool truth_at(double t, TrueState &state) const override;

    /* "SGP4 gives no state from host time T s on: why" once a sample time
     * had none (the run's check makes it rare), or empty. */
    const std::string &failure() const { return failure_; }

  private:
    Sgp4Model model_;
    double minutes_at_start_; /* SGP4 time of host time 0 */
    double unix_at_start_;    /* UTC of host time 0, seconds of Unix time */
    mutable TemeToJ2000Rotation rotation_;
    double t_ = 0.0;
    OrbitState state_{};
    bool known_ = true;
    std::string failure_;
};

class TleFeed : public TelemetryFeed
{
  public:
    TleFeed(const TleSource &source, const SimulationSettings &settings);
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return &orbit_; }
    /* As TleOrbit::failure: for standard error and the summary. */
    const std::string &failure() const { return orbit_.failure(); }

  private:
    TleOrbit orbit_;
    TelemetrySampler sampler_;
};

} // namespace tavri_run

#endif
