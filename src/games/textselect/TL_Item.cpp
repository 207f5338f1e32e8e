/*
 * Finds the puzzles of a skin and difficulty, giving null when either index is out of range.
 */
#include "games/textselect/TL_Item.h"

TERVANE_CONFIG_ASSET(TL_Item);

TL_Item::Difficulty* TL_Item::Find(int skin, int diff) {
    if (skin < 0 || diff < 0 || static_cast<size_t>(skin) >= Skin.size()) return nullptr;
    auto& levels = Skin[static_cast<size_t>(skin)].Difficulty;
    if (static_cast<size_t>(diff) >= levels.size()) return nullptr;
    // Points into the asset, so a caller's shuffle reorders the shared list.
    return &levels[static_cast<size_t>(diff)];
}
