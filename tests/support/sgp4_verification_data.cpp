/*
 * sgp4_verification_data.cpp - reading the published SGP4 verification set.
 */
#include "sgp4_verification_data.h"

#include <fstream>
#include <sstream>

namespace sgp4_verification
{

std::vector<Case> read_cases()
{
    std::vector<Case> cases;
    std::ifstream tle(std::string(DATA_DIR) + "/SGP4-VER.TLE");
    std::string line;
    while (std::getline(tle, line)) {
        if (line.rfind("1 ", 0) == 0) {
            cases.emplace_back();
            cases.back().line1 = line.substr(0, 69);
        } else if (line.rfind("2 ", 0) == 0 && !cases.empty()) {
            cases.back().line2 = line.substr(0, 69);
            std::istringstream run(line.substr(69));
            run >> cases.back().start >> cases.back().stop >> cases.back().step;
        }
    }
    /* tcppver.out: a line "<catalog> xx" opens the block of each set. */
    std::ifstream out(std::string(DATA_DIR) + "/tcppver.out");
    // Headers seen so far, so the open block belongs to cases[index - 1] and 0 means none is open.
    std::size_t index = 0;
    while (std::getline(out, line)) {
        std::istringstream words(line);
        if (line.find("xx") != std::string::npos) {
            if (index >= cases.size())
                return {};
            words >> cases[index++].catalog;
            continue;
        }
        State s;
        if (index == 0 ||
            !(words >> s.t >> s.r[0] >> s.r[1] >> s.r[2] >> s.v[0] >> s.v[1] >> s.v[2]))
            continue;
        cases[index - 1].states.push_back(s);
    }
    // Too few blocks also empties the result, so no case is returned without its header.
    if (index != cases.size())
        return {};
    return cases;
}

// Points into cases, so the vector must outlive the result; duplicates give the first.
const Case *find_case(const std::vector<Case> &cases, int catalog)
{
    for (const Case &c : cases)
        if (c.catalog == catalog)
            return &c;
    return nullptr;
}

} // namespace sgp4_verification
