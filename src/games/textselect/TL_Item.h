#pragma once
// The text games' content: per skin (Chinese text, English text, arithmetic) and difficulty the puzzles
// in play order, each a text with its explanation or translation and its source. Both text games read it.
#include <string>
#include <vector>

#include "platform/assets/ScriptableObject.h"

class TL_Item : public platform::ScriptableObject {
  public:
    struct Item {
        // The puzzle text, which is also its answer.
        std::string name;
        // Skin 0: the explanation; skin 1: the translation.
        std::string connet;
        // Skin 0: where the text comes from.
        std::string provenance;

        template <class V>
        void Reflect(V& v) {
            v("name", name);
            v("connet", connet);
            v("provenance", provenance);
        }
    };

    struct Difficulty {
        std::string name;
        std::vector<Item> item;

        template <class V>
        void Reflect(V& v) {
            v("name", name);
            v("item", item);
        }
    };

    struct Skins {
        std::string name;
        std::vector<TL_Item::Difficulty> Difficulty;

        template <class V>
        void Reflect(V& v) {
            v("name", name);
            v("Difficulty", Difficulty);
        }
    };

    std::vector<Skins> Skin;

    // The puzzles of one skin and difficulty; null for indices outside the asset.
    TL_Item::Difficulty* Find(int skin, int diff);

    template <class V>
    void Reflect(V& v) {
        v("Skin", Skin);
    }
};
