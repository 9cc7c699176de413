/*
 * view_broadcast.h - the viewer's events fanned out to every connected
 * browser.  The pump publishes; each browser's connection thread asks for
 * what is new since it last asked.  A browser that falls behind gets the
 * newest frame only (frames in between are skipped for it alone) and the
 * log entries still kept; nothing a browser does reaches the frame loop.
 */
#ifndef TAVRI_RUN_VIEW_BROADCAST_H
#define TAVRI_RUN_VIEW_BROADCAST_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/frame_observer.h"
#include "view_marks.h"

namespace tavri_run
{

/* A place of the ground track: degrees; the plug-in clock's UTC (Unix ms)
 * and the distance from the Earth's centre (km), 0 where not known. */
struct ViewTrackPoint {
    double lat = 0.0, lon = 0.0;
    std::int64_t utc_ms = 0;
    double distance = 0.0;
};

/* Where one browser is in the stream. */
struct ViewCursor {
    std::uint64_t run = 0;    /* sequence of the run greeted (0: none yet) */
    std::uint64_t frame = 0;  /* sequence of the last frame event sent */
    std::int64_t log = 0;     /* number of the last log entry sent */
    std::uint64_t state = 0;  /* sequence of the last state event sent */
    std::uint64_t marks = 0;  /* how many marks of the run were sent */
    std::uint64_t future = 0; /* sequence of the last track ahead sent */
    std::uint64_t passes = 0; /* sequence of the last passes sent */
};

class ViewBroadcast
{
  public:
    /* Most browsers streamed at once; more are turned away. */
    static constexpr int MAX_CLIENTS = 8;
    /* Log events kept for browsers that connect later. */
    static constexpr std::size_t LOG_KEPT = 64;
    /* Ground-track points kept for browsers that connect later; when
     * full, every second point is dropped. */
    static constexpr std::size_t TRACK_KEPT = 16384;

    /* ---- the pump */
    /* The run, or the run begun again from frame 0: every browser is
     * greeted anew and the track starts empty. */
    void set_run(const RunInfo &info);
    /* A frame's event; on the ground, its place joins the track (with
     * the plug-in clock's UTC in Unix ms and the distance from the Earth's
     * centre in km, so that a page can tell its light; 0: not known). */
    void publish_frame(std::string event, bool on_ground, double lat, double lon,
                       std::int64_t utc_ms = 0, double distance = 0.0);
    void publish_log(std::int64_t number, std::string event);
    /* Marks of the run made since the last ones published, oldest first;
     * the newest ViewMarks::MARKS_KEPT are kept for browsers that connect
     * later, and come in their hello. */
    void publish_marks(const std::vector<ViewMark> &marks);
    void publish_state(std::string event);
    /* The track ahead (view_future.h), kept for browsers that connect
     * later until the next one or the run begins again. */
    void publish_future(std::string event);
    /* The passes over the page's observer (view_passes.h), kept likewise. */
    void publish_passes(std::string event);
    /* The last event; afterwards next() ends every stream once it is sent. */
    void close(std::string end_event);
    /* Waits up to timeout until every stream has sent the end or gone;
     * true when they all have. */
    bool wait_drained(std::chrono::milliseconds timeout);

    /* ---- a browser's connection */
    enum class Attach { attached, full, ended };
    /* Takes one of the MAX_CLIENTS places, unless all are taken or the
     * run has ended; stream: the number that names the place (1, 2, ...)
     * while it is held, for the controls of the page it streams to. */
    Attach attach(std::uint64_t *stream = nullptr);
    void detach(std::uint64_t stream = 0);
    /* Whether stream names a place held now. */
    bool streaming(std::uint64_t stream) const;
    /* Waits up to timeout for events newer than cursor and appends them
     * to out (the hello first).  False once the stream is over: closed
     * and the end appended. */
    bool next(ViewCursor &cursor, std::string &out, std::chrono::milliseconds timeout);
    /* The places held now, and those taken since the start. */
    struct Places {
        int held = 0;
        long made = 0;
    };
    Places places() const;
    /* Called (on the publishing thread, outside the lock) after each
     * publish and at the close: how a server that does not wait in next()
     * learns of news.  Set before the first publish. */
    void set_notify(std::function<void()> notify) { notify_ = std::move(notify); }

  private:
    bool has_news(const ViewCursor &c) const;
    void told();

    mutable std::mutex mutex_;
    std::condition_variable news_;
    RunInfo run_;
    std::uint64_t run_seq_ = 0; /* 0: no run known yet */
    std::vector<ViewTrackPoint> track_;
    std::deque<ViewMark> marks_;
    std::uint64_t marks_made_ = 0; /* marks of the run published, also those no longer kept */
    std::string frame_event_;
    std::uint64_t frame_seq_ = 0;
    std::deque<std::pair<std::int64_t, std::string>> logs_;
    std::string state_event_;
    std::uint64_t state_seq_ = 0;
    std::string future_event_;
    std::uint64_t future_seq_ = 0;
    std::string passes_event_;
    std::uint64_t passes_seq_ = 0;
    std::string end_event_;
    bool closed_ = false;
    int clients_ = 0;
    std::vector<std::uint64_t> streams_; /* the places held, by number */
    std::uint64_t streams_made_ = 0;
    std::function<void()> notify_;
};

} // namespace tavri_run

#endif
