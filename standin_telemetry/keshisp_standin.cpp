/*
 * keshisp_standin.cpp - the stand-in KeshISP telemetry plug-in.
 */
#include "keshisp_standin.h"

#include <cstring>

#include "tavri_host.h"

namespace keshisp_standin
{
namespace
{

struct Item {
    std::string name;
    double value = 0.0;
    std::int32_t status = 1;
};

struct Telemetry {
    std::vector<Item> items;
    std::size_t hint = 0; /* index of the item after the last one found */
    bool record = false;
    std::vector<std::string> reads;
    std::int64_t count = 0;
};

/* Inlined into every read: a read costs the check of the record's one-time
 * construction and no call of its own. */
[[gnu::always_inline]] inline Telemetry &telemetry()
{
    static Telemetry t;
    return t;
}

/* Readers ask for their names in a fixed order, so the item after the last
 * one found is tried first, then the list from its start. */
Item *find(const char *name)
{
    Telemetry &t = telemetry();
    const std::size_t n = t.items.size();
    if (t.hint < n && std::strcmp(t.items[t.hint].name.c_str(), name) == 0)
        return &t.items[t.hint++];
    for (std::size_t i = 0; i < n; ++i) {
        if (std::strcmp(t.items[i].name.c_str(), name) == 0) {
            t.hint = i + 1;
            return &t.items[i];
        }
    }
    return nullptr;
}

Item &item(const std::string &name)
{
    if (Item *it = find(name.c_str()))
        return *it;
    telemetry().items.push_back(Item{name});
    return telemetry().items.back();
}

std::int32_t get_value(const char *name, double *value)
{
    Telemetry &t = telemetry();
    ++t.count;
    if (t.record)
        t.reads.emplace_back(name ? name : "");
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
    t.hint = 0;
    t.record = false;
    t.reads.clear();
    t.count = 0;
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

} // namespace keshisp_standin
