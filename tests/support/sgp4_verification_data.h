/*
 * sgp4_verification_data.h - the published SGP4 verification set of
 * Vallado, Crawford, Hujsak and Kelso (2006), as python3-sgp4 ships it:
 * the element sets of SGP4-VER.TLE, each with the start, stop and step
 * (minutes) of its run after column 69 of line 2, and the states of
 * tcppver.out (TEME, km and km/s) at every time of every run.
 */
#ifndef TAVRI_TEST_SGP4_VERIFICATION_DATA_H
#define TAVRI_TEST_SGP4_VERIFICATION_DATA_H

#include <string>
#include <vector>

namespace sgp4_verification
{

/* The directory of SGP4-VER.TLE and tcppver.out. */
constexpr const char *DATA_DIR = "/usr/lib/python3/dist-packages/sgp4";

struct State {
    double t;    /* minutes from the set's epoch */
    double r[3]; /* km, TEME */
    double v[3]; /* km/s, TEME */
};

struct Case {
    std::string line1, line2; /* the first 69 columns */
    double start = 0, stop = 0, step = 0;
    int catalog = 0;
    std::vector<State> states;
};

/* Every case in file order; empty when the files cannot be read. */
std::vector<Case> read_cases();

/* The case of a catalog number; nullptr when there is none. */
const Case *find_case(const std::vector<Case> &cases, int catalog);

} // namespace sgp4_verification

#endif
