/*
 * host_log_observer.h - the host log as JSON lines: one object per entry, in order,
 * {"frame":k,"time":t,"level":"status"|"warning","file":"...","line":N,"text":"..."}.
 * Entries made while the plug-in loads, before frame 0, carry frame -1.
 */
#ifndef TAVRI_RUN_HOST_LOG_OBSERVER_H
#define TAVRI_RUN_HOST_LOG_OBSERVER_H

#include <cstdint>
#include <string>

#include "io/output_file.h"
#include "model/frame_observer.h"
#include "tavri_host.h"

namespace tavri_run
{

/* What the file holds, as failures name it. */
constexpr const char *HOST_LOG = "the host log";

/* One entry as its JSON line, without the newline. */
std::string json_log_line(std::int64_t frame, double time, const tavri_host::LogEntry &entry);

class HostLogObserver : public FrameObserver
{
  public:
    bool open(const std::string &path, std::string &error) { return file_.open(path, error); }
    bool is_open() const { return file_.is_open(); }
    void write(std::int64_t frame, double time, const tavri_host::LogEntry &entry);
    bool close() { return file_.close(); }

    void on_log(std::int64_t frame, double time, const tavri_host::LogEntry &entry) override
    {
        write(frame, time, entry);
    }
    void on_frame(const FrameRecord &, const FrameCounts &) override {}
    bool finish(std::string &error) override;

  private:
    OutputFile file_;
};

} // namespace tavri_run

#endif
