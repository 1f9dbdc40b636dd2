#pragma once

#include <set>
#include <vector>

namespace lumograph::app {

// Moves the elements at `fromOffsets` (keeping their order) in front of the element that
// stood at `toOffset` before the move; `toOffset` equal to the size appends them. Moving
// element 0 of [a, b, c] to 2 gives [b, a, c], to 3 gives [b, c, a]. Offsets outside the
// list change nothing; returns whether the move was carried out.
template <class T>
bool listMove(std::vector<T>& list, const std::set<int>& fromOffsets, int toOffset) {
    const int size = static_cast<int>(list.size());
    if (toOffset < 0 || toOffset > size) return false;
    if (!fromOffsets.empty() && (*fromOffsets.begin() < 0 || *fromOffsets.rbegin() >= size)) return false;
    std::vector<T> moved;
    std::vector<T> rest;
    int before = 0;  // moved elements that stood in front of the destination
    for (int i = 0; i < size; ++i) {
        if (fromOffsets.count(i) != 0) {
            moved.push_back(std::move(list[i]));
            if (i < toOffset) ++before;
        } else {
            rest.push_back(std::move(list[i]));
        }
    }
    const auto at = rest.begin() + (toOffset - before);
    rest.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    list = std::move(rest);
    return true;
}

}  // namespace lumograph::app
