/*
 * truth_file.cpp - an ephemeris or element set as a run's truth.
 */
#include "truth_file.h"

#include <cmath>
#include <fstream>

#include "astro/utc_epoch.h"
#include "elements/tle_catalogue.h"
#include "oem_feed.h"
#include "oem_reader.h"
#include "tle_feed.h"

namespace tavri_run
{

namespace
{

/* True when the file's first word that is not a comment or blank is
 * CCSDS_OEM_VERS, or its first character is '<'. */
bool looks_like_oem(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The skipped set also holds the three bytes of a UTF-8 byte order mark, so a file saved
        // with one is still judged by its first visible character.
        std::size_t first = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
        if (first == std::string::npos)
            continue;
        if (line[first] == '<')
            return true;
        // Leading comments decide nothing, so the search goes on to the next line. The first line
        // that is neither blank nor a comment settles the answer.
        if (line.compare(first, 7, "COMMENT") == 0)
            continue;
        return line.compare(first, 14, "CCSDS_OEM_VERS") == 0;
    }
    // A file that cannot be opened, or holds only blanks and comments, ends here too and so takes
    // the element set branch of open_truth_file.
    return false;
}

/* An element set's SGP4 orbit that owns its set. */
class ElementSetTruth : public TruthSource
{
  public:
    ElementSetTruth(const Sgp4Model &model, double set_epoch_unix, std::int64_t epoch_ms)
        : orbit_(model, set_epoch_unix, epoch_ms)
    {
    }
    bool truth_at(double t, TrueState &state) const override { return orbit_.truth_at(t, state); }

  private:
    TleOrbit orbit_;
};

} // namespace

bool open_truth_file(const std::string &path, const std::string &satellite, std::int64_t epoch_ms,
                     TruthFile &truth, std::string &error)
{
    if (looks_like_oem(path)) {
        auto ephemeris = std::make_shared<OemEphemeris>();
        if (!read_oem_file(path, *ephemeris, error)) {
            error = "--truth " + error;
            return false;
        }
        // Relies on a successful read leaving at least one segment. Only the first one names the
        // object, and satellite plays no part in this branch.
        const OemSegment &s = ephemeris->segments.front();
        truth.description = "ephemeris of " + s.object_name + " (" + s.object_id + ") from " +
                            path + ", useable " + ephemeris->useable_text();
        truth.source = std::make_unique<EphemerisOrbit>(ephemeris, epoch_ms);
        return true;
    }
    ElementSetChoice choice;
    // The run's epoch goes in as Unix seconds with its milliseconds kept: 1500 ms becomes 1.5.
    if (!read_chosen_element_set(path, satellite, static_cast<double>(epoch_ms) / 1000.0, choice,
                                 error)) {
        error = "--truth " + error;
        return false;
    }
    Sgp4Model model;
    // SGP4 is initialised before truth is touched, so each failing return leaves the caller's
    // truth as it was.
    const Sgp4Error init = sgp4_init(sgp4_mean_elements(choice.set), model);
    if (init != Sgp4Error::none) {
        error = "--truth " + path + ": line " + std::to_string(choice.set.file_line) + ": " +
                element_set_title(choice.set) + ": " + sgp4_error_text(init);
        return false;
    }
    // Rounded, not truncated, because the product can fall just below a whole millisecond. Only
    // the description uses this value; the orbit gets the unrounded seconds.
    const auto set_epoch_ms =
        static_cast<std::int64_t>(std::llround(choice.set.epoch_unix * 1000.0));
    truth.description = "SGP4 orbit of " + element_set_title(choice.set) + " from " + path +
                        ", epoch " + format_utc_epoch(set_epoch_ms);
    truth.source = std::make_unique<ElementSetTruth>(model, choice.set.epoch_unix, epoch_ms);
    return true;
}

} // namespace tavri_run
