/*
 * oem_feed.h - telemetry of a published orbit ephemeris (CCSDS OEM): the
 * ephemeris interpolated at each sample time into J2000 position and
 * velocity, and sampled as the simulation samples its own orbit (time
 * tags, attitude, Sun line of sight, faults).  It is also the truth of
 * the run's accuracy report.
 */
#ifndef TAVRI_RUN_OEM_FEED_H
#define TAVRI_RUN_OEM_FEED_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iss_simulation.h"
#include "model/telemetry_feed.h"
#include "oem_ephemeris.h"
#include "telemetry_sampler.h"

namespace tavri_run
{

/* What a run asks of an ephemeris. */
struct OemSettings {
    std::string path;
    SimulationSettings sampling; /* the run's epoch and how its telemetry is sampled */
    bool epoch_given = false;    /* without it the run starts at the useable start */
};

/* An ephemeris read and checked, ready for a run. */
struct OemSource {
    std::shared_ptr<const OemEphemeris> ephemeris;
    std::int64_t epoch_ms = 0;         /* the run's start: --epoch, or the useable start */
    double period_seconds = 0.0;       /* of the osculating orbit of its first state */
    double seconds_left = 0.0;         /* from the run's start to the last useable stop */
    std::string description;           /* one line: the ephemeris, the file, the sampling */
    std::string summary_lines;         /* "\n  ephemeris ...", for the summary */
    std::vector<std::string> warnings; /* departures accepted; for stderr */
};

/* Given: settings.  Returned: source; false with error when the file
 * cannot be read or is refused ("FILE: line L, column C: what"), or when
 * the run's start is outside every useable span (the spans named). */
bool open_oem_source(const OemSettings &settings, OemSource &source, std::string &error);

/* Given: the source and the host time (s) of the run's last frame.  False
 * with error, naming the useable spans, when some instant of the run is
 * outside them. */
bool check_oem_run(const OemSettings &settings, const OemSource &source, double end,
                   std::string &error);

/* The ephemeris's orbit at host times, interpolated once per sample. */
class EphemerisOrbit : public SampledOrbit, public TruthSource
{
  public:
    EphemerisOrbit(std::shared_ptr<const OemEphemeris> ephemeris, std::int64_t run_epoch_ms);

    /* The state at host time t (m, m/s, J2000); false outside the useable
     * spans. */
    bool state_at(double t, OrbitState &state) const;

    void advance_to(double t) override;
    bool known() const override { return known_; }
    const OrbitState &state() const override { return state_; }
    OrbitState state_before(double seconds) const override;
    bool truth_at(double t, TrueState &state) const override;

  private:
    std::shared_ptr<const OemEphemeris> ephemeris_;
    std::int64_t epoch_ms_;
    double t_ = 0.0;
    OrbitState state_{};
    bool known_ = true;
};

class EphemerisFeed : public TelemetryFeed
{
  public:
    EphemerisFeed(const OemSource &source, const SimulationSettings &settings);
    const TelemetryRow *advance(double t) override;
    const TruthSource *truth() const override { return &orbit_; }

  private:
    EphemerisOrbit orbit_;
    TelemetrySampler sampler_;
};

} // namespace tavri_run

#endif
