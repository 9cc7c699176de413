/*
 * element_set_chooser.h - one element set chosen among a file's sets, in
 * file order, whatever the file's format (two- and three-line sets, the
 * records of orbit mean-elements messages): only the set chosen so far is
 * kept, however many the file holds.
 *
 * The choice: without a selector the file's first set.  A selector that
 * reads as a catalog number (1 to 9 digits, or Alpha-5) chooses by catalog
 * number first: sets of other numbers whose name is that text are taken
 * only when no set has the number.  A selector in double quotes ("25544")
 * chooses by name only; any other selector is a name (compared without
 * regard to case or outer spaces).  Of several matching sets of one
 * satellite (one catalog number) at different epochs, the one whose epoch
 * is nearest the run's start; of two equally near, the first in the file.
 * A name given to different satellites is refused with their numbers.  A
 * malformed set that could be the chosen one refuses the file; other
 * malformed sets are passed over and told in one warning.
 */
#ifndef TAVRI_RUN_ELEMENT_SET_CHOOSER_H
#define TAVRI_RUN_ELEMENT_SET_CHOOSER_H

#include <string>
#include <unordered_set>
#include <vector>

#include "tle_parse.h"

namespace tavri_run
{

/* The chosen set and what the choice has to tell. */
struct ElementSetChoice {
    ElementSet set;
    int matching = 0;    /* sets of the file that matched the selector */
    std::string note;    /* which of several matching sets was taken, and why; or empty */
    std::string warning; /* malformed sets passed over; or empty */
    const char *encoding = "two-line sets"; /* of the file */
};

/* Takes a file's sets and faults in file order and keeps the best choice. */
class ElementSetChooser
{
  public:
    /* label: the file, for messages; selector: a name or catalog number,
     * empty for the first set; run_epoch_unix: the run's start (Unix
     * seconds, UTC). */
    ElementSetChooser(std::string label, const std::string &selector, double run_epoch_unix);

    void take(const ElementSet &set);
    void take(const TleFault &fault);
    /* Nothing after this can change the choice (the first set decided). */
    bool decided() const;
    /* The choice; false with "LABEL: why" in error. */
    bool choose(ElementSetChoice &choice, std::string &error) const;

  private:
    /* The sets one reading of the selector (by number, by name) matches. */
    struct Track {
        bool have_best = false;
        ElementSet best;
        int matching = 0;
        std::vector<int> listed;         /* different catalog numbers, the first few */
        std::unordered_set<int> numbers; /* every different catalog number */
        bool refused = false;
        TleFault refusal;
        void take(const ElementSet &set, double run_epoch);
        void take(const TleFault &fault);
    };
    bool name_matches(const std::string &name) const;
    void skip(const TleFault &fault);

    std::string label_;
    std::string shown_;  /* the selector, trimmed */
    std::string wanted_; /* the name asked for, in capitals (quotes aside) */
    bool by_number_ = false;
    int number_ = 0;
    double run_epoch_;
    Track numbered_, named_;
    int skipped_ = 0;
    TleFault first_skipped_;
    int sets_seen_ = 0;
};

} // namespace tavri_run

#endif
