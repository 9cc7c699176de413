/*
 * sun_reference.cpp - the Sun's direction in Earth-fixed axes for the
 * browser tests, straight from ERFA and nothing of tavri-run: UTC (Unix
 * milliseconds) to TT through ERFA's leap seconds, the Earth's
 * heliocentric position from eraEpv00, GCRS to ITRS by eraC2t06a with
 * UT1 = UTC and no polar motion.
 *   sun_reference UTC_MS   ->  "x y z" (a unit vector, ITRS)
 */
#include <cstdio>
#include <cstdlib>

#include <erfa.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sun_reference UTC_MS\n");
        return 2;
    }
    const double ms = std::strtod(argv[1], nullptr);
    /* Unix time 0 is JD 2440587.5 (UTC, ERFA's quasi Julian date). */
    const double utc1 = 2440587.5, utc2 = ms / 86400000.0;
    double tai1, tai2, tt1, tt2;
    if (eraUtctai(utc1, utc2, &tai1, &tai2) < 0 || eraTaitt(tai1, tai2, &tt1, &tt2) != 0)
        return 1;
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    double sun[3], itrs[3], c2t[3][3];
    eraSxp(-1.0, pvh[0], sun);
    eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, c2t);
    eraRxp(c2t, sun, itrs);
    double unit[3], r;
    eraPn(itrs, &r, unit);
    std::printf("%.12f %.12f %.12f\n", unit[0], unit[1], unit[2]);
    return 0;
}
