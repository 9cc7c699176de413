/*
 * element_set_chooser.cpp - the choice of one element set among a file's
 * sets, by catalog number or name and the epoch nearest the run's start.
 */
#include "element_set_chooser.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "astro/utc_epoch.h"

namespace tavri_run
{

namespace
{

/* Different catalog numbers a refusal lists, at most. */
constexpr std::size_t LISTED_NUMBERS = 10;

std::string capitals(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    // A text of spaces only becomes empty; past this point both searches are sure to find a
    // character.
    if (first == std::string_view::npos)
        return "";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string epoch_text(const ElementSet &set)
{
    // Seconds are rounded to the nearest millisecond before formatting.
    return format_utc_epoch(static_cast<std::int64_t>(std::llround(set.epoch_unix * 1000.0)));
}

/* Where a set is in its file: "line L", or "record R" of a message. */
std::string set_place_text(const ElementSet &set)
{
    // A record number above zero marks a set that came from a message; otherwise the line number
    // gives the place.
    return set.record > 0 ? "record " + std::to_string(set.record)
                          : "line " + std::to_string(set.file_line);
}

} // namespace

ElementSetChooser::ElementSetChooser(std::string label, const std::string &selector,
                                     double run_epoch_unix)
    : label_(std::move(label)), run_epoch_(run_epoch_unix)
{
    // A selector of spaces only leaves shown_ empty, which the other methods take as no selector.
    // The quotes stay in shown_ for the messages and are left out of wanted_ only.
    const auto first = selector.find_first_not_of(' ');
    if (first != std::string::npos)
        shown_ = selector.substr(first, selector.find_last_not_of(' ') - first + 1);
    /* "NAME" in quotes: a name, even one that reads as a number. */
    const bool quoted = shown_.size() >= 2 && shown_.front() == '"' && shown_.back() == '"';
    // The size test behind quoted keeps a single quote mark from counting as both ends, where size
    // - 2 would wrap.
    wanted_ = capitals(quoted ? std::string_view(shown_).substr(1, shown_.size() - 2) : shown_);
    by_number_ = !quoted && read_catalog_number(shown_, number_);
}

bool ElementSetChooser::name_matches(const std::string &name) const
{
    // An unnamed set must not match an empty wanted_, which the selector "" in quotes gives.
    return !name.empty() && !wanted_.empty() && capitals(name) == wanted_;
}

bool ElementSetChooser::decided() const
{
    // Malformed sets count in sets_seen_ too, so a faulty first set also settles the matter:
    // choose then refuses.
    return shown_.empty() && sets_seen_ > 0;
}

void ElementSetChooser::Track::take(const ElementSet &set, double run_epoch)
{
    ++matching;
    // numbers holds each different number and gives the true count; listed keeps the first few in
    // file order for the message, as the set has no order.
    if (numbers.insert(set.catalog_number).second && listed.size() < LISTED_NUMBERS)
        listed.push_back(set.catalog_number);
    /* Of two sets equally near the run's start, the first in the file. */
    if (!have_best ||
        (set.catalog_number == best.catalog_number &&
         std::fabs(set.epoch_unix - run_epoch) < std::fabs(best.epoch_unix - run_epoch)))
        best = set;
    have_best = true;
}

void ElementSetChooser::Track::take(const TleFault &fault)
{
    // Only the first fault is kept; one is enough for choose to refuse this track.
    if (!refused)
        refused = true, refusal = fault;
}

void ElementSetChooser::skip(const TleFault &fault)
{
    // The count rises on every call, as it stands first in the condition. The fault with the
    // lowest set_index is kept, whatever order they arrive in.
    if (skipped_++ == 0 || fault.set_index < first_skipped_.set_index)
        first_skipped_ = fault;
}

void ElementSetChooser::take(const ElementSet &set)
{
    ++sets_seen_;
    if (shown_.empty()) {
        // Without a selector named_ takes one set at most, and none once a malformed set came
        // first, so later sets cannot stand in for it.
        if (!named_.have_best && !named_.refused)
            named_.take(set, run_epoch_);
    } else if (by_number_ && set.catalog_number == number_) {
        // The number is tested before the name, so a set that matches both goes to numbered_
        // alone. Sets of other numbers named with the same text gather in named_, as the fallback.
        numbered_.take(set, run_epoch_);
    } else if (name_matches(set.name)) {
        named_.take(set, run_epoch_);
    }
}

void ElementSetChooser::take(const TleFault &fault)
{
    ++sets_seen_;
    /* The first set, when it is the one asked for; a set of the name or
     * number asked for: the choice cannot be made without it. */
    if (shown_.empty()) {
        // Once the first set is held, a later fault cannot touch the choice and is only counted.
        if (!named_.have_best)
            named_.take(fault);
        else
            skip(fault);
    } else if (by_number_ && fault.catalog_number == number_) {
        numbered_.take(fault);
    } else if (name_matches(fault.name)) {
        named_.take(fault);
    } else {
        skip(fault);
    }
}

// Settles which track counts, then tests it in a fixed order: a refusal, no match, several
// satellites, and last the choice with its notes.
bool ElementSetChooser::choose(ElementSetChoice &choice, std::string &error) const
{
    /* A number chooses by catalog number whenever a set has it. */
    const bool numbered = by_number_ && (numbered_.have_best || numbered_.refused);
    const Track &track = numbered ? numbered_ : named_;
    // Copies, because choose is const and a refusal in the unused name track is added to them:
    // once the number decides, that fault no longer blocks the choice and is only reported.
    int skipped = skipped_;
    TleFault first_skipped = first_skipped_;
    if (numbered && named_.refused &&
        (skipped++ == 0 || named_.refusal.set_index < first_skipped.set_index))
        first_skipped = named_.refusal;
    // Reads the copies by reference, so it has to be called after the adjustment above and only
    // when skipped is above zero.
    const auto passed_over = [&](const char *what) {
        return std::to_string(skipped) + " malformed " + what + (skipped == 1 ? "" : "s") +
               " passed over, the first at " + tle_fault_place(first_skipped) + ": " +
               first_skipped.what;
    };
    // Tested before have_best: a malformed match refuses even when well-formed sets matched too,
    // since it might have been the nearest.
    if (track.refused) {
        error = tle_fault_text(label_, track.refusal);
        return false;
    }
    if (!track.have_best) {
        error = label_ + ": " +
                (sets_seen_ == 0 ? std::string("no element set in the file")
                                 : "no element set named or numbered '" + shown_ + "'");
        if (skipped > 0)
            error += " (" + passed_over("set") + ")";
        return false;
    }
    // Only a name can get here, as the sets in numbered_ share one number. With 12 satellites, ten
    // numbers are listed, then "and 2 more".
    if (track.numbers.size() > 1) {
        std::string list;
        for (int n : track.listed)
            list += (list.empty() ? "" : ", ") + catalog_number_text(n);
        const int count = static_cast<int>(track.numbers.size());
        if (count > static_cast<int>(track.listed.size()))
            list +=
                " and " + std::to_string(count - static_cast<int>(track.listed.size())) + " more";
        error = label_ + ": '" + shown_ + "' names " + std::to_string(count) +
                " different satellites (catalog numbers " + list +
                "); choose one by its number with --satellite";
        return false;
    }
    // Starts from a fresh choice, so that no note or warning of an earlier use remains.
    choice = ElementSetChoice{};
    choice.set = track.best;
    choice.matching = track.matching;
    if (track.matching > 1)
        choice.note = "of " + std::to_string(track.matching) + " sets of catalog number " +
                      catalog_number_text(track.best.catalog_number) + ", the one of epoch " +
                      epoch_text(track.best) + " (" + set_place_text(track.best) +
                      ") is the nearest to the run's start";
    // The user may have meant the set of that name, so the note shows the quoted form that would
    // choose it.
    if (numbered && named_.have_best)
        choice.note += std::string(choice.note.empty() ? "" : "; ") + "the set named '" + shown_ +
                       "' (catalog number " + catalog_number_text(named_.best.catalog_number) +
                       ") is not taken: a number chooses by catalog number, --satellite '\"" +
                       shown_ + "\"' by name";
    if (skipped > 0)
        choice.warning = label_ + ": " + passed_over("element set");
    return true;
}

} // namespace tavri_run
