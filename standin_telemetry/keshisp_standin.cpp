/*
 * keshisp_standin.cpp - the stand-in KeshISP telemetry plug-in.
 */
#include "keshisp_standin.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "tavri_host.h"

namespace keshisp_standin
{
namespace
{

/* Reads and writes each learn their own order: a host may set the values
 * in another order than the plug-in reads them, and neither disturbs the
 * other's guess. */
enum Road { READ = 0, WRITE = 1 };

struct Item {
    std::string name;
    std::uint32_t key = 0;    /* name_key of the name */
    std::size_t next[2] = {}; /* per road: index of the item found after this one last time */
    double value = 0.0;
    std::int32_t status = 1;
};

/* Where one road's next search starts. */
struct Guess {
    std::size_t hint = 0;        /* index of the item tried first */
    std::size_t last = SIZE_MAX; /* index of the last item found */
};

struct Telemetry {
    std::vector<Item> items;
    Guess guess[2];
    bool record = false;
    std::vector<std::string> reads;
    std::int64_t count = 0;
    std::int64_t misses = 0; /* reads not answered by the first item tried */
};

/* Constant-initialized: a read checks no one-time construction, and a value
 * set from another file's static initializer finds the record ready. */
constinit Telemetry telemetry_state;

[[gnu::always_inline]] inline Telemetry &telemetry()
{
    return telemetry_state;
}

/* The length of a name with its last two characters in one word.  Two
 * names with different keys differ; equal keys still need the texts
 * compared.  The nineteen ISS names all have different keys. */
std::uint32_t name_key(const char *name, std::size_t length)
{
    const unsigned last = length >= 1 ? static_cast<unsigned char>(name[length - 1]) : 0u;
    const unsigned before = length >= 2 ? static_cast<unsigned char>(name[length - 2]) : 0u;
    return (static_cast<std::uint32_t>(length) << 16) ^ (before << 8) ^ last;
}

/* The index of the item named by the length characters at name (no zero
 * among them), searched by key from the start of the list, or SIZE_MAX. */
std::size_t index_by_key(const char *name, std::size_t length)
{
    const Telemetry &t = telemetry();
    const std::uint32_t key = name_key(name, length);
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const Item &it = t.items[i];
        if (it.key == key && it.name.size() == length &&
            std::memcmp(it.name.data(), name, length) == 0)
            return i;
    }
    return SIZE_MAX;
}

/* Item i was found on road r: its next search tries the item found after
 * i on that road last time, and the item found before i learns that i came
 * next. */
Item *found(Road r, std::size_t i, bool expected)
{
    Telemetry &t = telemetry();
    Guess &g = t.guess[r];
    if (!expected && g.last < t.items.size())
        t.items[g.last].next[r] = i;
    g.last = i;
    g.hint = t.items[i].next[r];
    return &t.items[i];
}

/* Readers ask for their names in a fixed order (a frame without a new
 * sample reads the two time tags, one with a new sample goes on with the
 * state vector and the attitude), and hosts set them in a fixed order of
 * their own, so on each road the item that followed the last one found the
 * last time it was found is tried first, by one comparison of the texts;
 * any other name is measured once and looked up by key, the texts compared
 * only where length and last characters agree.  Every answer rests on a
 * comparison of the whole text the caller gives now, whatever its
 * address. */
Item *find(const char *name)
{
    Telemetry &t = telemetry();
    const std::size_t hint = t.guess[READ].hint;
    if (hint < t.items.size() && std::strcmp(t.items[hint].name.c_str(), name) == 0)
        return found(READ, hint, true);
    ++t.misses;
    const std::size_t i = index_by_key(name, std::strlen(name));
    return i == SIZE_MAX ? nullptr : found(READ, i, false);
}

/* The same for a host setting a name of known length. */
Item *find(const std::string &name)
{
    Telemetry &t = telemetry();
    const std::size_t hint = t.guess[WRITE].hint;
    if (hint < t.items.size() && t.items[hint].name == name)
        return found(WRITE, hint, true);
    const std::size_t i = index_by_key(name.data(), name.size());
    return i == SIZE_MAX ? nullptr : found(WRITE, i, false);
}

/* The item of name, made (unreadable) if there is none.  A reader's name
 * ends at its first zero character, so a name with one inside is refused. */
Item &item(const std::string &name)
{
    if (Item *it = find(name))
        return *it;
    if (name.find('\0') != std::string::npos)
        throw std::invalid_argument("a telemetry name cannot contain a zero character");
    Telemetry &t = telemetry();
    const std::size_t next = t.items.size() + 1;
    t.items.push_back(Item{name, name_key(name.data(), name.size()), {next, next}});
    /* The name just made is the last one set. */
    return *found(WRITE, t.items.size() - 1, false);
}

/* The record of names read (record_reads), kept out of the read's own
 * code so that a host program that does not ask for it pays nothing. */
[[gnu::noinline]] void record_read(const char *name)
{
    telemetry().reads.emplace_back(name ? name : "");
}

std::int32_t get_value(const char *name, double *value)
{
    Telemetry &t = telemetry();
    ++t.count;
    if (t.record) [[unlikely]]
        record_read(name);
    if (name == nullptr || value == nullptr)
        return -2;
    Item *it = find(name);
    if (it == nullptr || it->status != 0)
        return it == nullptr ? 1 : it->status;
    *value = it->value;
    return 0;
}

TAVRI_KESHISP_COMM channel_record{get_value};

} // namespace

const std::vector<std::string> &all_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n{COARSE_TIME_TAG, FINE_TIME_TAG};
        for (const char *s : POSITION)
            n.emplace_back(s);
        for (const char *s : VELOCITY)
            n.emplace_back(s);
        for (const char *s : SOLAR_LOS)
            n.emplace_back(s);
        for (const char *s : J2000_QUAT)
            n.emplace_back(s);
        for (const char *s : LVLH_QUAT)
            n.emplace_back(s);
        return n;
    }();
    return names;
}

void reset()
{
    Telemetry &t = telemetry();
    t.items.clear();
    t.guess[READ] = Guess{};
    t.guess[WRITE] = Guess{};
    t.record = false;
    t.reads.clear();
    t.count = 0;
    t.misses = 0;
}

TAVRI_KESHISP_COMM *channel()
{
    return &channel_record;
}

void publish()
{
    tavri_host::publish_data("TAVRI_KESHISP_COMM", channel());
}

void set_value(const std::string &name, double value)
{
    Item &it = item(name);
    it.value = value;
    it.status = 0;
}

/* Values are stored in the order the plug-in reads them: time tag, position
 * and velocity, then the LVLH, J2000 and Sun line-of-sight attitude data. */
void set_sample(const Sample &s)
{
    set_value(COARSE_TIME_TAG, s.coarse_time_tag);
    set_value(FINE_TIME_TAG, s.fine_time_tag);
    for (int i = 0; i < 3; ++i)
        set_value(POSITION[i], s.pos[i]);
    for (int i = 0; i < 3; ++i)
        set_value(VELOCITY[i], s.vel[i]);
    for (int i = 0; i < 4; ++i)
        set_value(LVLH_QUAT[i], s.lvlh_quat[i]);
    for (int i = 0; i < 4; ++i)
        set_value(J2000_QUAT[i], s.j2000_quat[i]);
    for (int i = 0; i < 3; ++i)
        set_value(SOLAR_LOS[i], s.solar_los[i]);
}

void set_unreadable(const std::string &name, std::int32_t status)
{
    item(name).status = status == 0 ? 1 : status;
}

void record_reads(bool on)
{
    telemetry().record = on;
}
const std::vector<std::string> &reads()
{
    return telemetry().reads;
}
void clear_reads()
{
    telemetry().reads.clear();
}
std::int64_t read_count()
{
    return telemetry().count;
}
std::int64_t read_misses()
{
    return telemetry().misses;
}

} // namespace keshisp_standin
