/*
 * time_test_util.h - time records at chosen epochs, a quiet stand-in host
 * and matrix helpers for the tests of the time systems and the Earth
 * orientation.
 */
#ifndef TIME_TEST_UTIL_H
#define TIME_TEST_UTIL_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rnp.h"
#include "tavri_host.h"
#include "test_utc_clock.h"
#include "univ_time.h"

namespace time_test
{

/* The stand-in host with an empty log and no log output. */
inline void quiet_host()
{
    tavri_host::reset();
    tavri_host::set_log_sink({});
}

/* Log entries of the time initialization. */
inline std::vector<tavri_host::LogEntry> time_log()
{
    std::vector<tavri_host::LogEntry> out;
    for (const auto &e : tavri_host::log_entries())
        if (e.file == "univ_time_init")
            out.push_back(e);
    return out;
}

/* A zero-filled record with the defaults (read on a fixed fake clock) and
 * the given epoch in mode 0 (UT1). */
inline UTIME defaults_at(int y, int mo, int d, int h, int mi, double s)
{
    UTIME U;
    std::memset(&U, 0, sizeof U);
    test_utc_clock::set(1704067200, 0); /* 2024-01-01 0h, overwritten below */
    S_univ_time_init(&U);
    test_utc_clock::release();
    U.in.year = y;
    U.in.month = mo;
    U.in.day = d;
    U.in.hour = h;
    U.in.min = mi;
    U.in.second = s;
    return U;
}

/* The same record after univ_time_init at elapsed time 0. */
inline UTIME initialized_at(int y, int mo, int d, int h, int mi, double s)
{
    UTIME U = defaults_at(y, mo, d, h, mi, s);
    double t0 = 0.0;
    univ_time_init(&U, &t0);
    return U;
}

/* A zero-filled Earth-orientation record with the defaults. */
inline RNP default_rnp()
{
    RNP R;
    std::memset(&R, 0, sizeof R);
    S_rnp_init(&R);
    return R;
}

inline double max_abs_diff(const double A[3][3], const double B[3][3])
{
    double m = 0.0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m = std::fmax(m, std::fabs(A[i][j] - B[i][j]));
    return m;
}

/* a - b reduced to (-pi, pi]. */
inline double angle_diff(double a, double b)
{
    return std::remainder(a - b, 2.0 * M_PI);
}

constexpr double ARCSEC = M_PI / 180.0 / 3600.0;
/* Relative shortfall of the plug-in's degree factor 0.01745329 against
 * pi/180 = 0.0174532925199433: 2.519943e-9 / 0.0174532925 = 1.44382e-7. */
constexpr double DEGREE_FACTOR_SHORTFALL = (M_PI / 180.0 - 0.01745329) / (M_PI / 180.0);

} // namespace time_test

#endif
