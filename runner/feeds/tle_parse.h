/*
 * tle_parse.h - reading two-line element sets (the NORAD two-line format,
 * optionally preceded by a name line: three-line sets), checked column by
 * column, and choosing one of a file's sets.
 *
 * Columns (1-based) of line 1: 1 line number, 3-7 catalog number, 8
 * classification, 10-17 international designator, 19-20 epoch year, 21-32
 * epoch day of the year, 34-43 first derivative of the mean motion / 2
 * (rev/day^2), 45-52 second derivative / 6 (rev/day^3, " 12345-5" meaning
 * 0.12345e-5), 54-61 B* (1/Earth radii, same form), 63 ephemeris type, 65-68
 * element set number, 69 checksum.  Line 2: 1 line number, 3-7 catalog
 * number, 9-16 inclination, 18-25 right ascension of the node, 27-33
 * eccentricity (leading "0." implied), 35-42 argument of perigee, 44-51 mean
 * anomaly (degrees), 53-63 mean motion (rev/day), 64-68 revolution number, 69
 * checksum: the sum of the digits of columns 1-68, each '-' counting 1,
 * modulo 10.  Epoch years 57-99 are 1957-1999, 00-56 are 2000-2056.
 */
#ifndef TAVRI_RUN_TLE_PARSE_H
#define TAVRI_RUN_TLE_PARSE_H

#include <string>
#include <string_view>
#include <vector>

#include "astro/sgp4.h"

struct ElementSet {
    std::string name;  /* of a three-line set (without a leading "0 "); empty otherwise */
    int file_line = 0; /* line of the file holding line 1 */
    int catalog_number = 0;
    char classification = 'U';
    std::string designator;  /* international designator, e.g. "98067A", may be empty */
    int epoch_year = 0;      /* four digits */
    double epoch_day = 0.0;  /* day of the year, 1.0 being January 1 at 0 h UTC */
    double epoch_unix = 0.0; /* the epoch as seconds of Unix time (UTC) */
    double ndot = 0.0;       /* rev/day^2, as given (half the first derivative) */
    double nddot = 0.0;      /* rev/day^3, as given (a sixth of the second derivative) */
    double bstar = 0.0;      /* 1/Earth radii */
    int ephemeris_type = 0;
    int element_number = 0;
    double inclination = 0.0, raan = 0.0; /* degrees */
    double eccentricity = 0.0;
    double argp = 0.0, mean_anomaly = 0.0; /* degrees */
    double mean_motion = 0.0;              /* rev/day */
    int revolution = 0;
};

/* Given: text, the contents of a file named label.  Returned: sets, every
 * set in it in file order.  verify_checksums false skips the checksum test
 * (for made-up sets whose checksums are known to be wrong).  Returns false
 * with error "label: line L, column C: what" at the first fault. */
bool parse_element_sets(std::string_view text, const std::string &label,
                        std::vector<ElementSet> &sets, std::string &error,
                        bool verify_checksums = true);

/* The same for a file read from path. */
bool read_element_set_file(const std::string &path, std::vector<ElementSet> &sets,
                           std::string &error);

/* The set named by selector (its name, without regard to case or outer
 * spaces, or its catalog number), or the first one for an empty selector;
 * null with a reason in error when there is none. */
const ElementSet *choose_element_set(const std::vector<ElementSet> &sets,
                                     const std::string &selector, std::string &error);

/* The set's mean elements in SGP4's units (radians, rad/min). */
Sgp4MeanElements sgp4_mean_elements(const ElementSet &set);

/* A name for messages: the set's name and catalog number, e.g.
 * "ISS (ZARYA), catalog number 25544". */
std::string element_set_title(const ElementSet &set);

#endif
