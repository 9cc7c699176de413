/*
 * bench_orbit.h - the station's motion for the benchmarks: an ISS-like
 * orbit (about 410 km, 51.6 degrees, eccentricity 0.0005), sampled at a
 * fixed step of host time.  Samples are made ahead in blocks, outside the
 * timed part of a benchmark, so that taking the next one costs an index
 * step.
 */
#ifndef BENCH_ORBIT_H
#define BENCH_ORBIT_H

#include <cmath>
#include <cstddef>

namespace bench
{

constexpr double MU = 3.986012e14;            /* m^3/s^2, as the plug-in */
constexpr double SEMI_MAJOR_AXIS = 6788137.0; /* m */
constexpr double ECCENTRICITY = 0.0005;
constexpr double FRAME_STEP = 0.02; /* s of host time per frame (50 Hz) */

/* Sets up the stand-in host with the kivo scene, the stand-in telemetry and
 * the plug-in module, connected and initialized, once per process
 * (bench_frame.cpp).  Other benchmarks that need the host's scene call it
 * instead of building a scene of their own, which would unseat the module. */
void start_frame_rig();

/* Position and velocity, J2000, m and m/s. */
struct StateVector {
    double pos[3];
    double vel[3];
};

/* Two-body orbit: the state at time t (s) from Kepler's equation. */
class KeplerOrbit
{
  public:
    KeplerOrbit()
    {
        const double inc = 51.6 * M_PI / 180.0, raan = 0.7, argp = 0.3;
        const double cO = std::cos(raan), sO = std::sin(raan);
        const double ci = std::cos(inc), si = std::sin(inc);
        const double cw = std::cos(argp), sw = std::sin(argp);
        P_[0] = cO * cw - sO * sw * ci, P_[1] = sO * cw + cO * sw * ci, P_[2] = sw * si;
        Q_[0] = -cO * sw - sO * cw * ci, Q_[1] = -sO * sw + cO * cw * ci, Q_[2] = cw * si;
    }

    static double mean_motion() { return std::sqrt(MU / SEMI_MAJOR_AXIS) / SEMI_MAJOR_AXIS; }

    StateVector state_at(double t) const
    {
        const double a = SEMI_MAJOR_AXIS, e = ECCENTRICITY;
        const double M = std::fmod(mean_motion() * t, 2.0 * M_PI);
        double E = M;
        for (int k = 0; k < 20; ++k) {
            const double step = (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
            E -= step;
            if (std::fabs(step) < 1e-15)
                break;
        }
        const double cE = std::cos(E), sE = std::sin(E), b = std::sqrt(1.0 - e * e);
        const double x = a * (cE - e), y = a * b * sE; /* perifocal */
        const double rdot = std::sqrt(MU * a) / (a * (1.0 - e * cE));
        const double vx = -rdot * sE, vy = rdot * b * cE;
        StateVector sv;
        for (int i = 0; i < 3; ++i) {
            sv.pos[i] = P_[i] * x + Q_[i] * y;
            sv.vel[i] = P_[i] * vx + Q_[i] * vy;
        }
        return sv;
    }

  private:
    double P_[3], Q_[3]; /* periapsis direction and 90 degrees ahead */
};

/* The orbit's states at t0 + k FRAME_STEP, k = 1, 2, ..., a block at a
 * time. */
class SampleFeed
{
  public:
    static constexpr std::size_t BLOCK = 4096;

    /* repair, when given, may adjust each state as it is made. */
    explicit SampleFeed(void (*repair)(StateVector &) = nullptr) : repair_(repair) {}

    bool empty() const { return next_ == BLOCK; }

    /* Makes the next block (slow: call outside the timing). */
    void refill()
    {
        for (std::size_t k = 0; k < BLOCK; ++k) {
            t_ += FRAME_STEP;
            block_[k] = orbit_.state_at(t_);
            if (repair_ != nullptr)
                repair_(block_[k]);
        }
        next_ = 0;
    }

    /* The state of the next step; refill() first when empty(). */
    const StateVector &take() { return block_[next_++]; }

  private:
    KeplerOrbit orbit_;
    StateVector block_[BLOCK];
    std::size_t next_ = BLOCK;
    double t_ = 0.0;
    void (*repair_)(StateVector &);
};

} // namespace bench

#endif
