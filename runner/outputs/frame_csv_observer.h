/*
 * frame_csv_observer.h - the frames CSV: one header line, then one row of node
 * values per frame, every value as %.17g.
 */
#ifndef TAVRI_RUN_FRAME_CSV_OBSERVER_H
#define TAVRI_RUN_FRAME_CSV_OBSERVER_H

#include <cstdint>
#include <string>

#include "io/number_format.h"
#include "io/output_file.h"
#include "model/frame_observer.h"

namespace tavri_run
{

/* What the file holds, as failures name it. */
constexpr const char *FRAME_VALUES = "the frame values";

class FrameCsvObserver : public FrameObserver
{
  public:
    /* Creates the file and writes the header. */
    bool open(const std::string &path, std::string &error);
    bool is_open() const { return file_.is_open(); }
    void write_row(std::int64_t frame, double time, const NodeValues &values);
    bool close() { return file_.close(); }

    void on_frame(const FrameRecord &r, const FrameCounts &) override
    {
        write_row(r.frame, r.time, r.values);
    }
    bool finish(std::string &error) override;

  private:
    OutputFile file_;
    CachedNumber columns_[NODE_VALUE_COUNT];
};

} // namespace tavri_run

#endif
