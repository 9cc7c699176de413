/*
 * replay_source.cpp - a recording (--telemetry FILE), replayed from its
 * first row; it lasts until its last row's time.
 */
#include <cstdio>

#include "feeds/replay_feed.h"
#include "feeds/replay_orbit.h"
#include "source_kind.h"

namespace tavri_run
{

namespace
{

class ReplaySource : public SourceKind
{
  public:
    bool open(const Options &o, std::string &error) override
    {
        auto replay = std::make_unique<ReplayFeed>();
        if (!replay->open(o.telemetry, error) || !has_frames(o, *replay, error))
            return false;
        default_duration_ = replay->last_time();
        /* Its last row sets it: the message names that row's line. */
        last_row_place_ = o.telemetry + ": line " + std::to_string(replay->last_row_line()) +
                          ", column 1 (time): ";
        description_ =
            "replay of " + o.telemetry + " (" + std::to_string(replay->rows()) + " rows)";
        if (replay->rows() > 1)
            note_sample_spacing((replay->last_time() - replay->first_time()) /
                                    static_cast<double>(replay->rows() - 1),
                                "the recording's rows are on average");
        path_ = o.telemetry;
        has_states_ = replay->has_states();
        checked_ = std::move(replay);
        return true;
    }
    std::string description() const override { return description_; }
    double default_duration() const override { return default_duration_; }
    std::string span_text() const override { return last_row_place_ + "the recording's span"; }
    std::string last_row_place() const override { return last_row_place_; }
    /* The feed that open checked. */
    std::unique_ptr<TelemetryFeed> first_feed(const Options &, const SimulationSettings &,
                                              std::string &error) override
    {
        if (checked_ == nullptr)
            error = "the recording's first replay was made already";
        return std::move(checked_);
    }
    /* The recording opened and checked again. */
    std::unique_ptr<TelemetryFeed> fresh_feed(const Options &o, const SimulationSettings &,
                                              std::string &error) override
    {
        auto replay = std::make_unique<ReplayFeed>();
        if (!replay->open(o.telemetry, error))
            return nullptr;
        return replay;
    }

    /* The recording's rows ahead, read by a reader of their own from the
     * last place marked before the first time asked (each refresh of the
     * viewer's passes is a fresh orbit); none without the position and
     * velocity columns, or when the file can no longer be opened. */
    std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &) const override
    {
        if (!has_states_)
            return nullptr;
        auto orbit = std::make_unique<ReplayOrbitFeed>();
        std::string error;
        if (!orbit->open(path_, error, orbit_index_))
            return nullptr;
        return orbit;
    }
    std::string orbit_how() const override
    {
        return "from the recording's rows ahead (Hermite between them)";
    }

  private:
    /* A replay run until its last row's time needs a last row at or after
     * host time 0. */
    static bool has_frames(const Options &o, const ReplayFeed &replay, std::string &error)
    {
        if (o.frames > 0 || o.duration >= 0.0 || replay.rows() == 0 || replay.last_time() >= 0.0)
            return true;
        char last[32];
        std::snprintf(last, sizeof last, "%g", replay.last_time());
        error = o.telemetry + ": every row is before host time 0 (the last at " + last +
                " s), so the replay would run no frame; --frames or --duration runs frames on "
                "its last row";
        return false;
    }

    std::unique_ptr<ReplayFeed> checked_;
    std::string description_;
    double default_duration_ = 0.0;
    std::string last_row_place_;
    std::string path_;
    bool has_states_ = false;
    /* Where the orbits read the recording on from. */
    std::shared_ptr<ReplayOrbitIndex> orbit_index_ = std::make_shared<ReplayOrbitIndex>();
};

} // namespace

std::unique_ptr<SourceKind> make_replay_source()
{
    return std::make_unique<ReplaySource>();
}

} // namespace tavri_run
