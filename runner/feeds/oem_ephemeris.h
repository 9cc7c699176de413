/*
 * oem_ephemeris.h - a CCSDS Orbit Ephemeris Message (CCSDS 502.0-B-3,
 * versions 2 and 3) as the runner holds it: its segments' states turned
 * into EME2000 (m, m/s) at TT seconds since J2000.0, and what the run
 * needs to interpolate them: each segment's useable span, its method and
 * degree, and the times its states must not be interpolated across (the
 * ignitions its TRAJECTORY EVENT SUMMARY comments list, repeated epochs).
 *
 * The file is read by oem_reader.h (KVN or XML); both encodings make the
 * ephemeris through OemBuilder, so that they accept and refuse alike.
 */
#ifndef TAVRI_RUN_OEM_EPHEMERIS_H
#define TAVRI_RUN_OEM_EPHEMERIS_H

#include <string>
#include <vector>

#include "astro/ephemeris_frames.h"
#include "astro/ephemeris_time.h"
#include "astro/iss_orbit.h"
#include "text_place.h"

namespace tavri_run
{

/* How a segment's states are interpolated. */
enum class OemMethod { hermite, lagrange };

/* The method of a segment that names none: Hermite over 4 states. */
constexpr int OEM_DEFAULT_HERMITE_DEGREE = 7;

struct OemState {
    double tt = 0.0; /* TT seconds since J2000.0 */
    double r[3]{};   /* EME2000, m */
    double v[3]{};   /* EME2000, m/s */
};

struct OemSegment {
    std::string object_name, object_id;
    EphemerisFrame frame = EphemerisFrame::eme2000;
    TimeScale time_scale = TimeScale::utc;
    double start = 0.0, stop = 0.0;                 /* TT s, START_TIME, STOP_TIME */
    double useable_start = 0.0, useable_stop = 0.0; /* TT s; the whole span when not given */
    OemMethod method = OemMethod::hermite;
    int degree = OEM_DEFAULT_HERMITE_DEGREE;
    bool method_given = false;
    int line = 0; /* of its META_START (KVN) or segment element (XML) */
    std::vector<OemState> states;
    /* Index of the first state of each stretch between two split times
     * (ignitions inside the segment, repeated epochs); begins with 0. */
    std::vector<int> stretches;
    /* The instant each stretch begins at (-infinity for the first). */
    std::vector<double> split_times;
    /* The states' times alone, for finding the window. */
    std::vector<double> times;

    /* States the method takes for one interpolated state. */
    int window() const;
};

/* An ignition listed in the file's comments. */
struct OemEvent {
    double tt = 0.0;  /* TT s */
    std::string text; /* the comment line */
    int line = 0;
};

struct OemEphemeris {
    std::string version; /* CCSDS_OEM_VERS */
    std::string creation_date, originator, message_id;
    bool xml = false;
    std::vector<OemSegment> segments;
    std::vector<OemEvent> events;
    std::vector<std::string> warnings; /* accepted departures from the standard */

    /* Given: tt, TT seconds since J2000.0.  Returned: the interpolated
     * state (EME2000, m, m/s) from the first segment whose useable span
     * holds tt, never with states across a split time; false when no
     * segment's useable span holds it. */
    bool state_at(double tt, OrbitState &state) const;
    /* The earliest useable start and the latest useable stop, TT s. */
    double useable_start() const;
    double useable_stop() const;
    /* True when every instant of [from, to] is in some segment's useable
     * span; else false with gap, the first instant of it that is not. */
    bool covers(double from, double to, double &gap) const;
    /* The useable spans, "A to B (UTC)" joined by ", ", for messages. */
    std::string useable_text() const;
    std::size_t state_count() const;
};

/* Where in the file a value was written: line and column from 1. */
using OemPlace = TextPlace;

/* Builds an OemEphemeris from the keywords, data lines and comments of a
 * message in the order the file gives them, checking each against the
 * standard.  Every call returns false with error "line L, column C: what"
 * on the first departure it refuses; finish completes the checks. */
class OemBuilder
{
  public:
    explicit OemBuilder(OemEphemeris &out) : out_(out) {}

    bool header_value(const std::string &key, const std::string &value, OemPlace at,
                      std::string &error);
    bool comment(const std::string &text, OemPlace at, std::string &error);
    bool begin_segment(OemPlace at, std::string &error);
    bool metadata_value(const std::string &key, const std::string &value, OemPlace at,
                        std::string &error);
    bool end_metadata(OemPlace at, std::string &error);
    /* One state: the epoch text and six (or nine) numbers as texts, each
     * with its place. */
    bool state(const std::vector<std::string> &fields, const std::vector<OemPlace> &places,
               std::string &error);
    bool end_segment(OemPlace at, std::string &error);
    /* The message ends: at is its end. */
    bool finish(OemPlace at, std::string &error);

  private:
    struct Pending {
        std::string key, value;
        OemPlace at;
    };
    bool fail(OemPlace at, const std::string &what, std::string &error) const;
    bool epoch_value(const std::string &text, OemPlace at, const char *what, double &tt,
                     std::string &error) const;
    void place_events();
    void split_segment(OemSegment &segment) const;

    OemEphemeris &out_;
    bool header_done_ = false, in_meta_ = false, in_data_ = false;
    bool in_event_summary_ = false;
    bool usable_spelling_warned_ = false;
    std::vector<std::string> seen_; /* keywords of the current header or metadata */
    std::vector<Pending> pending_;  /* the current metadata, read at META_STOP */
    std::vector<std::string> event_lines_;
    std::vector<OemPlace> event_places_;
    TimeScale scale_ = TimeScale::utc;
    bool have_useable_start_ = false, have_useable_stop_ = false;
    std::string interpolation_text_;
    OemPlace interpolation_at_, degree_at_;
    bool degree_given_ = false;
};

} // namespace tavri_run

#endif
