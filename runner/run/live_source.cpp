/*
 * live_source.cpp - live telemetry (--telemetry -, --follow): rows read
 * as they arrive; the frames follow the wall clock from the arrival of
 * the header, and the telemetry cannot be had again.
 */
#include "feeds/live_telemetry_feed.h"
#include "feeds/predicted_orbit.h"
#include "source_kind.h"
#include "virtual_clock.h"

namespace tavri_run
{

namespace
{

class LiveSource : public SourceKind
{
  public:
    bool open(const Options &o, std::string &error) override
    {
        LiveTelemetryFeed::Settings live;
        live.follow = o.follow;
        live.lead = o.live_lead;
        auto stream = std::make_unique<LiveTelemetryFeed>();
        if (!start_live_telemetry(*stream, o.telemetry, live, error))
            return false;
        description_ = "live telemetry from " + live_input_name(o.telemetry);
        /* Host time 0 is the header's arrival, not the run's start: a
         * header that came late would leave the run behind by its delay. */
        start_ = stream->header_arrival();
        epoch_ms_ =
            virtual_clock::system_utc_ms() - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - start_)
                                                 .count();
        stream_ = std::move(stream);
        return true;
    }
    std::string description() const override { return description_; }
    /* A live run lasts until its input ends. */
    double default_duration() const override { return 0.0; }
    std::string span_text() const override { return "the live input"; }
    bool live() const override { return true; }
    std::chrono::steady_clock::time_point live_start() const override { return start_; }
    std::int64_t epoch_ms(const Options &o) const override
    {
        return o.epoch_given ? o.epoch_ms : epoch_ms_;
    }
    std::unique_ptr<TelemetryFeed> first_feed(const Options &, const SimulationSettings &,
                                              std::string &error) override
    {
        if (stream_ == nullptr) {
            error = "the live stream was taken already";
            return nullptr;
        }
        return std::make_unique<StateKeepingFeed>(std::move(stream_), latest_);
    }
    std::unique_ptr<TelemetryFeed> fresh_feed(const Options &, const SimulationSettings &,
                                              std::string &error) override
    {
        error = "live telemetry cannot be had again from its start";
        return nullptr;
    }

    /* The newest whole state carried on by a J2 orbit; none before it. */
    std::unique_ptr<TelemetryFeed> orbit_feed(const SimulationSettings &) const override
    {
        double time = 0.0;
        OrbitState state;
        if (!latest_->take(time, state))
            return nullptr;
        return std::make_unique<PredictedOrbitFeed>(time, state);
    }
    std::string orbit_how() const override
    {
        return "predicted from the latest sample by a J2 orbit";
    }
    bool orbit_predicted() const override { return true; }

  private:
    std::unique_ptr<LiveTelemetryFeed> stream_;
    std::shared_ptr<LatestState> latest_ = std::make_shared<LatestState>();
    std::string description_;
    std::chrono::steady_clock::time_point start_{};
    std::int64_t epoch_ms_ = 0; /* UTC of the header's arrival */
};

} // namespace

std::unique_ptr<SourceKind> make_live_source()
{
    return std::make_unique<LiveSource>();
}

} // namespace tavri_run
