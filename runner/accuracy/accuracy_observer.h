/*
 * accuracy_observer.h - how far the Earth the plug-in shows is from where
 * the station truly is, frame by frame: EARTH P and Y and HORIZON z - 6371
 * against the feed's truth at the frame's host time, converted by ERFA
 * (IAU 2006/2000A, UT1 = UTC + DUT1, WGS 84).  Writes the errors of every
 * frame as CSV and their course over time as SVG, and keeps the figures
 * of the summary.
 *
 * The error has two parts: the plug-in's own models (its Earth
 * orientation and geodetic conversion), which change slowly along the
 * orbit, and the propagation between samples, which starts from zero at
 * every fresh sample.  The drift since the last fresh sample (the change
 * of the along- and cross-track error since then) shows the second alone:
 * the saw-tooth between samples.
 */
#ifndef TAVRI_RUN_ACCURACY_OBSERVER_H
#define TAVRI_RUN_ACCURACY_OBSERVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "accuracy_errors.h"
#include "accuracy_plot.h"
#include "astro/erfa_earth_orientation.h"
#include "io/output_file.h"
#include "model/frame_observer.h"
#include "model/telemetry_feed.h"

namespace tavri_run
{

/* Figures over the frames compared, km. */
struct AccuracyStatistics {
    std::int64_t frames = 0; /* frames compared */
    double ground_max = 0, ground_rms = 0, ground_p95 = 0;
    double along_max = 0, cross_max = 0, alt_max = 0; /* largest magnitudes */
    double ground_max_time = 0;                       /* host s of ground_max */
    double growth_max = 0;      /* largest ground drift since the last fresh sample */
    std::int64_t uncovered = 0; /* frames that placed the Earth where the truth knows nothing */
};

/* The header of the CSV, without its newline. */
extern const char *const ACCURACY_CSV_HEADER;

/* What the CSV holds, as failures name it. */
constexpr const char *ACCURACY_REPORT = "the accuracy report";

class AccuracyObserver : public FrameObserver
{
  public:
    /* truth: never null; dut1: UT1 - UTC, seconds. */
    AccuracyObserver(const TruthSource *truth, double dut1) : truth_(truth), earth_(dut1) {}

    /* Creates the CSV file and the picture's file, empty until finish
     * writes it, each when its path is not empty, so that a place that
     * cannot take them is known before the first frame.  False with the
     * reason in error; a CSV file it created is then removed. */
    bool open(const std::string &csv_path, const std::string &svg_path, std::string &error);

    void on_start(const RunInfo &info) override;
    void on_frame(const FrameRecord &record, const FrameCounts &counts) override;
    bool finish(std::string &error) override;

    /* The figures so far. */
    AccuracyStatistics statistics() const;
    const AccuracyPlot &plot() const { return plot_; }

  private:
    const TruthSource *truth_;
    EarthOrientation earth_;
    OutputFile csv_;
    std::string csv_path_, svg_path_, title_, note_;
    std::int64_t epoch_ms_ = 0;
    bool placed_ = false;                      /* the plug-in has placed the Earth */
    double fresh_along_ = 0, fresh_cross_ = 0; /* errors at the last fresh sample */
    AccuracyStatistics stats_;
    double sum_squares_ = 0;
    std::vector<float> ground_; /* every frame's ground distance, for the percentile */
    AccuracyPlot plot_;
};

} // namespace tavri_run

#endif
