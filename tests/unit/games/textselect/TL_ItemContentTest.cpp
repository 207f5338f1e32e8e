// The text games' content asset as authored: it decodes strictly, and every item fits the layouts it is
// played in (one character per tile; a fixed length per difficulty, the blanks of the hardest level).
#include "games/textselect/TL_Item.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/assets/AssetDecoder.h"
#include "platform/text/Utf16.h"

using platform::Utf16;

namespace {

std::shared_ptr<TL_Item> LoadAuthored() {
    std::ifstream in(
        std::string(TERVANE_SOURCE_DIR) +
            "/content/packages/TextSelect/Assets/HotUpdateResources/TrainGames/TextSelect/TL_Item.json",
        std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto asset =
        platform::AssetDecoder::Decode("TL_Item", ".json", ss.str(), typeid(TL_Item), nullptr, &error);
    EXPECT_TRUE(error.empty()) << error;
    return std::dynamic_pointer_cast<TL_Item>(asset);
}

bool AllHan(const std::u16string& s) {
    for (char16_t c : s)
        if (c < 0x4E00 || c > 0x9FA5) return false;
    return true;
}

TEST(TL_ItemContentTest, EveryItemFitsItsSkinAndDifficulty) {
    auto asset = LoadAuthored();
    ASSERT_NE(asset, nullptr);
    ASSERT_EQ(asset->Skin.size(), 3u);
    // Characters per text at difficulty 0, 1, 2: four-character idioms and words, five- and
    // seven-character poem lines and words. The text line grids have exactly these many slots.
    const size_t lengths[3] = {4, 5, 7};
    for (int skin = 0; skin < 3; ++skin) {
        SCOPED_TRACE(skin);
        EXPECT_FALSE(asset->Skin[skin].name.empty());
        ASSERT_EQ(asset->Skin[skin].Difficulty.size(), 3u);
        for (int diff = 0; diff < 3; ++diff) {
            SCOPED_TRACE(diff);
            const TL_Item::Difficulty& level = asset->Skin[skin].Difficulty[diff];
            EXPECT_FALSE(level.name.empty());
            if (skin == 2) {
                EXPECT_TRUE(level.item.empty()) << "arithmetic is generated";
                continue;
            }
            EXPECT_GE(level.item.size(), 30u);
            std::set<std::string> names;
            for (const auto& item : level.item) {
                std::u16string units = Utf16::FromUtf8(item.name);
                EXPECT_EQ(units.size(), lengths[diff]) << item.name;
                EXPECT_GE(units.size(), diff == 2 ? 5u : 1u) << "two blanks need five characters";
                EXPECT_TRUE(names.insert(item.name).second) << "twice: " << item.name;
                EXPECT_FALSE(item.connet.empty()) << item.name;
                if (skin == 0) {
                    EXPECT_TRUE(AllHan(units)) << item.name;
                    EXPECT_FALSE(item.provenance.empty()) << item.name;
                    EXPECT_NE(item.provenance.find("《"), std::string::npos) << item.provenance;
                } else {
                    for (char c : item.name)
                        EXPECT_TRUE(std::islower(static_cast<unsigned char>(c))) << item.name;
                    EXPECT_TRUE(item.provenance.empty()) << "the word is its own source";
                    EXPECT_TRUE(AllHan(Utf16::FromUtf8(item.connet).substr(0, 1))) << item.connet;
                }
            }
        }
    }
}

}  // namespace
