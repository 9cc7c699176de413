/*
 * telemetry_faults.h - the faults of a simulated telemetry link, each a
 * flag, and the set of them a run makes; their names as --faults takes
 * them.
 */
#ifndef TAVRI_RUN_TELEMETRY_FAULTS_H
#define TAVRI_RUN_TELEMETRY_FAULTS_H

#include <string>

namespace tavri_run
{

/* Faults of the telemetry link, combinable into Faults. */
enum class Fault : unsigned {
    drop = 1u,   /* single values missing from a sample */
    stale = 2u,  /* a sample repeated with its old time tag */
    late = 4u,   /* a sample arriving a second late under a new tag */
    outage = 8u, /* a stretch with no telemetry at all */
};

/* A set of faults, empty unless made of some: Fault::drop | Fault::late. */
class Faults
{
  public:
    constexpr Faults() = default;
    constexpr Faults(Fault f) : bits_(static_cast<unsigned>(f)) {}

    /* True when f is one of the set. */
    constexpr bool has(Fault f) const { return (bits_ & static_cast<unsigned>(f)) != 0; }

    constexpr Faults &operator|=(Faults other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr Faults operator|(Faults a, Faults b) { return a |= b; }
    friend constexpr bool operator==(Faults a, Faults b) = default;

  private:
    unsigned bits_ = 0;
};

constexpr Faults operator|(Fault a, Fault b)
{
    return Faults(a) | b;
}

/* Every fault. */
constexpr Faults ALL_FAULTS = Fault::drop | Fault::stale | Fault::late | Fault::outage;

/* Reads "drop,stale,late,outage" (any of them, comma separated), "all" or
 * "none" into a set of faults; false with a reason in error. */
bool parse_fault_list(const std::string &text, Faults &faults, std::string &error);
/* The names of a set of faults, comma separated, or "none". */
std::string fault_list_text(Faults faults);

} // namespace tavri_run

#endif
