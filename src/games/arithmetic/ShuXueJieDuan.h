#pragma once
// The arithmetic question generator both text games play their third skin with: three stages of growing
// range chosen by the difficulty index, and the in-place list shuffle the games deal their texts with.
#include <optional>
#include <vector>

#include "core/tools/CommonTools.h"
#include "games/arithmetic/ShuXueClass.h"

class ShuXueJieDuan {
  public:
    // Stage by difficulty index 0, 1 or 2; nothing for any other index.
    static std::optional<ShuXueClass> GetShuXueJieDuan(int difficulty);
    // Addition or subtraction within ten.
    static ShuXueClass ShuXueJieDuanOne();
    // Addition or subtraction within a hundred.
    static ShuXueClass ShuXueJieDuanTwo();
    // Addition, subtraction, multiplication or even division within a hundred.
    static ShuXueClass ShuXueJieDuanThree();

    // The same swap shuffle as CommonTools::RandomSortA: the element that starts last never ends last.
    template <class T>
    static std::vector<T>& Outoforder(std::vector<T>& bag) {
        return CommonTools::RandomSortA(bag);
    }
};
