/*
 * host_log_observer.cpp - host log entries as JSON lines.
 */
#include "host_log_observer.h"

#include <nlohmann/json.hpp>

namespace tavri_run
{

std::string json_log_line(std::int64_t frame, double time, const tavri_host::LogEntry &entry)
{
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["time"] = time;
    line["level"] = entry.level == tavri_host::Level::status ? "status" : "warning";
    line["file"] = entry.file;
    line["line"] = entry.line;
    line["text"] = entry.text;
    /* Bytes that are not UTF-8 become U+FFFD instead of ending the run. */
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void HostLogObserver::write(std::int64_t frame, double time, const tavri_host::LogEntry &entry)
{
    file_.write(json_log_line(frame, time, entry));
    file_.write("\n");
}

bool HostLogObserver::finish(std::string &error)
{
    if (close())
        return true;
    error = file_.failure_line(HOST_LOG);
    return false;
}

} // namespace tavri_run
