/*
 * oem_reader.h - reading a CCSDS Orbit Ephemeris Message (CCSDS 502.0-B-3)
 * from its Keyword = Value Notation (KVN, section 5) or its XML (CCSDS
 * 505.0-B, the NDM/XML schema's oem element), told apart by the first
 * character that is not blank ('<': XML).  XML is read by pugixml.
 *
 * Accepted: versions 2.0 and 3.0; a header of CCSDS_OEM_VERS,
 * CREATION_DATE, ORIGINATOR and optional MESSAGE_ID and CLASSIFICATION;
 * segments of metadata and data lines "EPOCH X Y Z X_DOT Y_DOT Z_DOT
 * [X_DDOT Y_DDOT Z_DDOT]" (km, km/s; accelerations read and set aside);
 * COMMENT lines wherever the standard allows them; covariance blocks read
 * and set aside; USABLE_START_TIME and USABLE_STOP_TIME, the spelling of
 * older ISS files, with a warning.  Refused, with the line and column: any
 * other keyword, a missing required one, a frame other than EME2000, GCRF,
 * ICRF or TEME, a centre other than the Earth, a time system other than
 * UTC, TAI, TT, GPS or TDB, an interpolation the segment cannot give,
 * epochs out of order or outside the segment's span, a line that does not
 * read.
 */
#ifndef TAVRI_RUN_OEM_READER_H
#define TAVRI_RUN_OEM_READER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "oem_ephemeris.h"

namespace tavri_run
{

/* Given: text, a whole message.  Returned: out; false with error "line
 * L, column C: what" on the first thing refused. */
bool read_oem_text(std::string_view text, OemEphemeris &out, std::string &error);
/* The KVN reading alone and the XML reading alone. */
bool read_oem_kvn(std::string_view text, OemEphemeris &out, std::string &error);
bool read_oem_xml(std::string_view text, OemEphemeris &out, std::string &error);

/* The largest ephemeris file read (a station's OEM of weeks is a few MB). */
constexpr std::size_t OEM_FILE_MOST = 512u << 20;

/* Given: path, a regular file of at most OEM_FILE_MOST bytes.  Returned:
 * out; false with error "PATH: what" or "PATH: line L, column C: what". */
bool read_oem_file(const std::string &path, OemEphemeris &out, std::string &error);

} // namespace tavri_run

#endif
