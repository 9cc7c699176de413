/*
 * source_kind.cpp - what the sources share: the simulated sampling's
 * settings, the note on samples too far apart.
 */
#include "source_kind.h"

#include <cstdio>

namespace tavri_run
{

SimulationSettings simulation_settings(const Options &o)
{
    SimulationSettings sim;
    sim.epoch_ms = o.epoch_ms;
    sim.sample_rate = o.sample_rate;
    sim.faults = o.faults;
    sim.seed = o.seed;
    return sim;
}

/* The longest spacing of samples (s) the plug-in's plausibility test
 * follows: its Kepler estimate from the last sample drifts past 1 km
 * beyond it (docs/map-and-accuracy.md: 0.83 km at 360 s, samples rejected
 * from 380 s on). */
constexpr double PLAUSIBLE_SPACING_MOST = 360.0;

void note_sample_spacing(double spacing, const char *what)
{
    if (!(spacing > PLAUSIBLE_SPACING_MOST))
        return;
    std::fprintf(stderr,
                 "tavri-run: note: %s %.0f s apart; beyond about %.0f s the plug-in's "
                 "plausibility test cannot follow the orbit (its Kepler estimate drifts past "
                 "1 km) and rejects samples: see docs/map-and-accuracy.md\n",
                 what, spacing, PLAUSIBLE_SPACING_MOST);
}

} // namespace tavri_run
