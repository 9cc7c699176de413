/*
 * truth_file.h - a published orbit as the truth of a run's accuracy
 * report (--truth FILE), whatever the telemetry source: an orbit
 * ephemeris (CCSDS OEM, KVN or XML), interpolated as --ephemeris
 * interpolates it, or an element set propagated by SGP4 as --tle
 * propagates it.  The file's kind is told from its content: an OEM begins
 * with CCSDS_OEM_VERS (or '<'), anything else is read as element sets.
 * And a feed that is another feed with that truth.
 */
#ifndef TAVRI_RUN_TRUTH_FILE_H
#define TAVRI_RUN_TRUTH_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "model/telemetry_feed.h"

namespace tavri_run
{

struct TruthFile {
    std::unique_ptr<TruthSource> source;
    std::string description; /* one line: which truth, from where, its span */
};

/* Given: path, the satellite (an element set's name or number; empty: the
 * file's first set), and the run's epoch (UTC, Unix ms).  Returned: truth;
 * false with error "PATH: ..." when the file is neither a readable
 * ephemeris nor element sets. */
bool open_truth_file(const std::string &path, const std::string &satellite, std::int64_t epoch_ms,
                     TruthFile &truth, std::string &error);

/* Another feed's telemetry with the truth given here. */
class FeedWithTruth : public TelemetryFeed
{
  public:
    FeedWithTruth(TelemetryFeed &inner, const TruthSource &truth) : inner_(inner), truth_(truth) {}
    const TelemetryRow *advance(double t) override { return inner_.advance(t); }
    bool ended() const override { return inner_.ended(); }
    std::int64_t skipped_lines() const override { return inner_.skipped_lines(); }
    std::int64_t lines_read() const override { return inner_.lines_read(); }
    InputEvents input_events() const override { return inner_.input_events(); }
    const TruthSource *truth() const override { return &truth_; }

  private:
    TelemetryFeed &inner_;
    const TruthSource &truth_;
};

} // namespace tavri_run

#endif
