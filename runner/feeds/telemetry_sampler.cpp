/*
 * telemetry_sampler.cpp - samples, time tags, attitude, Sun and faults of
 * telemetry made from a known orbit.
 */
#include "telemetry_sampler.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "astro/ephemeris_frames.h"
#include "astro/erfa_sun.h"
#include "astro/leap_seconds.h"
#include "astro/solar_ephemeris.h"
#include "astro/station_attitude.h"
#include "astro/utc_epoch.h"

namespace tavri_run
{

namespace
{

constexpr double DEG = std::numbers::pi / 180.0;

/* Body attitude relative to LVLH, close to the station's torque-equilibrium
 * attitude: yaw, pitch, roll (3-2-1), radians. */
constexpr double BODY_YAW = -3.5 * DEG, BODY_PITCH = -2.0 * DEG, BODY_ROLL = 0.6 * DEG;

/* splitmix64 (Steele, Lea and Flood 2014): a small generator whose
 * sequence is the same on every platform. */
std::uint64_t splitmix64(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

std::string sampling_text(const SimulationSettings &settings)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", settings.sample_rate);
    return std::string(rate) + " Hz telemetry, faults " + fault_list_text(settings.faults) +
           ", seed " + std::to_string(settings.seed);
}

TelemetrySampler::TelemetrySampler(const SimulationSettings &settings)
    : settings_(settings), random_state_(settings.seed)
{
    if (settings_.faults.has(Fault::outage)) {
        /* Its own generator, so that the outage does not shift the pattern
         * of the other faults. */
        std::uint64_t outage_random = settings_.seed ^ 0x6f75746167650000ULL;
        const double u = static_cast<double>(splitmix64(outage_random) >> 11) * 0x1p-53;
        const double length = std::fmin(OUTAGE_LONGEST, 0.25 * settings_.duration);
        outage_start_ = settings_.duration * (0.2 + 0.3 * u);
        outage_end_ = outage_start_ + length;
    }
}

double TelemetrySampler::next_sample_time() const
{
    return static_cast<double>(index_) / settings_.sample_rate;
}

double TelemetrySampler::uniform()
{
    return static_cast<double>(splitmix64(random_state_) >> 11) * 0x1p-53;
}

/* GPS seconds of the sample, split into whole seconds (coarse, never 0 for
 * epochs after 1980-01-06) and the fraction (fine).  GPS time runs ahead
 * of UTC by the leap seconds since 1980, taken at the sample's instant. */
void TelemetrySampler::time_tag(double sample_time, double &coarse, double &fine) const
{
    const std::int64_t since_gps_ms = settings_.epoch_ms - GPS_EPOCH_UNIX_MS;
    const double offset = static_cast<double>(since_gps_ms % 1000) / 1000.0 + sample_time;
    const double whole = std::floor(offset);
    const auto sample_ms =
        settings_.epoch_ms + static_cast<std::int64_t>(std::floor(sample_time * 1000.0));
    coarse = static_cast<double>(since_gps_ms / 1000 + gps_minus_utc(sample_ms)) + whole;
    fine = offset - whole;
}

void TelemetrySampler::fill_row(const OrbitState &s, double sample_time, TelemetryRow &row) const
{
    for (int k = 0; k < 3; ++k) {
        row.value[Channel::pos_x + k] = s.r[k];
        row.value[Channel::vel_x + k] = s.v[k];
    }
    double to_lvlh[3][3], lvlh_to_body[3][3], to_body[3][3];
    j2000_to_lvlh(s, to_lvlh);
    double q_given[4];
    if (settings_.attitude != nullptr &&
        settings_.attitude->j2000_to_body_at(std::fmax(sample_time, 0.0), q_given)) {
        fill_given_attitude(q_given, to_lvlh, sample_time, row);
        return;
    }
    euler321_matrix(BODY_YAW, BODY_PITCH, BODY_ROLL, lvlh_to_body);
    matrix_product(lvlh_to_body, to_lvlh, to_body);
    double q_lvlh[4], q_j2000[4];
    quaternion_from_matrix(lvlh_to_body, q_lvlh);
    quaternion_from_matrix(to_body, q_j2000);
    for (int k = 0; k < 4; ++k) {
        row.value[Channel::lvlh_0 + k] = q_lvlh[k];
        row.value[Channel::j2000_0 + k] = q_j2000[k];
    }
    double sun[3];
    sun_direction_j2000(julian_date_utc(settings_.epoch_ms, sample_time), sun);
    for (int k = 0; k < 3; ++k)
        row.value[Channel::sun_x + k] =
            to_body[k][0] * sun[0] + to_body[k][1] * sun[1] + to_body[k][2] * sun[2];
}

/* The attitude inputs of a given J2000-to-body attitude: the quaternion
 * itself, body relative to LVLH (C_body C_lvlh^T), and the Sun line of
 * sight in the body frame from ERFA's Sun (GCRS, turned into J2000 by the
 * frame bias). */
void TelemetrySampler::fill_given_attitude(const double q[4], const double to_lvlh[3][3],
                                           double sample_time, TelemetryRow &row) const
{
    double to_body[3][3], lvlh_to_body[3][3], lvlh_transposed[3][3];
    matrix_from_quaternion(q, to_body);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            lvlh_transposed[i][j] = to_lvlh[j][i];
    matrix_product(to_body, lvlh_transposed, lvlh_to_body);
    double q_lvlh[4];
    quaternion_from_matrix(lvlh_to_body, q_lvlh);
    /* The given quaternion's sign, scalar not negative, as the simulation
     * gives its own. */
    const double sign = q[0] < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 4; ++k) {
        row.value[Channel::lvlh_0 + k] = q_lvlh[k];
        row.value[Channel::j2000_0 + k] = sign * q[k];
    }
    double sun_gcrs[3], bias[3][3], sun[3];
    sun_from_ephemeris({settings_.epoch_ms, sample_time}, sun_gcrs);
    frame_to_eme2000_matrix(EphemerisFrame::gcrf, 0.0, bias);
    for (int k = 0; k < 3; ++k)
        sun[k] = bias[k][0] * sun_gcrs[0] + bias[k][1] * sun_gcrs[1] + bias[k][2] * sun_gcrs[2];
    for (int k = 0; k < 3; ++k)
        row.value[Channel::sun_x + k] =
            to_body[k][0] * sun[0] + to_body[k][1] * sun[1] + to_body[k][2] * sun[2];
}

const TelemetryRow &TelemetrySampler::next_sample(SampledOrbit &orbit)
{
    const double t = next_sample_time();
    orbit.advance_to(t);
    /* Every fault draw is made for every sample, so that switching one
     * fault on or off leaves the pattern of the others as it was. */
    const bool stale = uniform() < STALE_PROBABILITY && index_ > 0;
    const bool late = uniform() < LATE_PROBABILITY;
    const bool drop = uniform() < DROP_PROBABILITY;
    const int dropped = static_cast<int>(uniform() * static_cast<double>(CHANNEL_COUNT));
    const Faults faults = settings_.faults;
    ++index_;

    row_.time = t;
    if ((faults.has(Fault::outage) && t >= outage_start_ && t < outage_end_) || !orbit.known()) {
        row_.readable = 0;
        return row_;
    }
    if (faults.has(Fault::stale) && stale && row_.readable != 0)
        return row_; /* the previous sample again, tag and all */
    const OrbitState source =
        faults.has(Fault::late) && late ? orbit.state_before(LATE_DELAY) : orbit.state();
    time_tag(t, row_.value[Channel::coarse_tag], row_.value[Channel::fine_tag]);
    fill_row(source, faults.has(Fault::late) && late ? t - LATE_DELAY : t, row_);
    row_.readable = ALL_CHANNELS;
    if (faults.has(Fault::drop) && drop)
        row_.readable &= ~(1u << dropped);
    return row_;
}

} // namespace tavri_run
