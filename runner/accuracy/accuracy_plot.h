/*
 * accuracy_plot.h - the errors of a run over time, reduced to a bounded
 * number of columns (each keeps the smallest and largest value of every
 * series in the order they came, so that the drawn line looks as the
 * full one would at that width), and drawn as accuracy.svg.
 */
#ifndef TAVRI_RUN_ACCURACY_PLOT_H
#define TAVRI_RUN_ACCURACY_PLOT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/indexed_array.h"

namespace tavri_run
{

/* The series of the picture, in the order of the errors given to add(). */
enum class AccuracySeries : int { ground, along, cross, drift, altitude };

/* The number of series. */
constexpr int SERIES_COUNT = 5;
static_assert(static_cast<int>(AccuracySeries::altitude) + 1 == SERIES_COUNT);

/* Every series, in that order. */
constexpr AccuracySeries ALL_SERIES[SERIES_COUNT] = {AccuracySeries::ground, AccuracySeries::along,
                                                     AccuracySeries::cross, AccuracySeries::drift,
                                                     AccuracySeries::altitude};

/* What the picture holds, as failures name it. */
constexpr const char *ACCURACY_PLOT = "the accuracy plot";

class AccuracyPlot
{
  public:
    struct Range {
        float first, second; /* the smallest and largest, in the order they came */
        float low() const { return first < second ? first : second; }
        float high() const { return first < second ? second : first; }
    };
    struct Column {
        double t0 = 0, t1 = 0; /* host seconds */
        /* series[AccuracySeries::ground], ..., or series[i] in the order of ALL_SERIES */
        IndexedArray<Range, AccuracySeries, SERIES_COUNT> series;
        std::int32_t rejected = 0;     /* frames whose sample was rejected */
        std::int32_t no_telemetry = 0; /* frames without a readable position */
        std::int32_t frames = 0;
    };

    /* One frame's errors (km) and how it went. */
    void add(double t, const double errors[SERIES_COUNT], bool rejected, bool no_telemetry);
    const std::vector<Column> &columns() const { return columns_; }

    /* Writes the picture; false with the reason in error: "PATH: cannot
     * create the file: REASON", or output_failure's line. */
    bool write_svg(const std::string &path, const std::string &title, const std::string &note,
                   std::string &error) const;

  private:
    void merge_pairs();

    std::vector<Column> columns_;
    std::int64_t frames_per_column_ = 1;
};

} // namespace tavri_run

#endif
