/*
 * omm_record.h - one Orbit Mean-Elements Message (CCSDS 502.0-B-3) as its
 * readers give it, whatever the encoding: its fields as text with where
 * each is, and the element set made of them.
 *
 * Fields used (names as the standard writes them): OBJECT_NAME, OBJECT_ID,
 * CENTER_NAME (EARTH), REF_FRAME (TEME), TIME_SYSTEM (UTC),
 * MEAN_ELEMENT_THEORY (SGP4), EPOCH, MEAN_MOTION (rev/day), ECCENTRICITY,
 * INCLINATION, RA_OF_ASC_NODE, ARG_OF_PERICENTER, MEAN_ANOMALY (degrees),
 * EPHEMERIS_TYPE, CLASSIFICATION_TYPE, NORAD_CAT_ID, ELEMENT_SET_NO,
 * REV_AT_EPOCH, BSTAR (1/Earth radii), MEAN_MOTION_DOT (rev/day^2) and
 * MEAN_MOTION_DDOT (rev/day^3), the last two as the two-line format gives
 * them (half and a sixth of the derivatives), as the public services
 * write them.  Other fields are passed over.
 */
#ifndef TAVRI_RUN_OMM_RECORD_H
#define TAVRI_RUN_OMM_RECORD_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tle_parse.h"

namespace tavri_run
{

/* A field of a record: its name, its value as text (for JSON, a string's
 * contents or a number's own text), and where the value is (line and
 * column from 1; 0, 0 where the encoding has no lines). */
struct OmmField {
    std::string name, value;
    int line = 0, column = 0;
    /* Set by a reader for a value of the wrong kind (a JSON object, array,
     * true, false or null): what it is.  Such a value of a field used is
     * refused. */
    std::string wrong_kind;
};

struct OmmRecord {
    int index = 0; /* from 0, in file order */
    int line = 0;  /* where the record begins (0: no lines) */
    std::vector<OmmField> fields;
    /* A record its reader found malformed (a CSV row of the wrong length,
     * a KVN line that is no KEY = value): where and what. */
    bool malformed = false;
    TleFault fault;
};

/* Given: record.  Returned: set, the element set it holds (its record and
 * file line set, name OBJECT_NAME, designator OBJECT_ID), or fault, the
 * first field refused: a required field missing (EPOCH, the six mean
 * elements, NORAD_CAT_ID, BSTAR), a field given twice, a value that does
 * not read or is out of the two-line format's ranges, a theory, frame,
 * time system or centre other than SGP4, TEME, UTC, EARTH.  The fault
 * names the field (and the record, where there are no lines), with what
 * was known of the set's name and number. */
bool omm_element_set(const OmmRecord &record, ElementSet &set, TleFault &fault);

/* Given: text, an OMM EPOCH: "YYYY-MM-DDThh:mm:ss[.f...]" or the day of
 * the year "YYYY-DDDThh:mm:ss[.f...]", UTC, a "Z" at the end allowed.
 * Returned: us, microseconds of Unix time (more digits than microseconds
 * rounded to the nearest, half up).  False with why. */
bool read_omm_epoch(std::string_view text, std::int64_t &us, std::string &why);

/* Given: text, a decimal number "[sign]digits[.digits][e[sign]digits]" (or
 * ".digits"), nothing else, not even spaces.  Returned: value, its
 * nearest double.  False when the text is not one or it is not finite. */
bool read_omm_decimal(std::string_view text, double &value);

} // namespace tavri_run

#endif
