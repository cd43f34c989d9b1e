#include "engine/NameSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace segmora {
namespace {

// Names added through many growths of the table are all found, as first
// added, and names never added are not; with case folded, a name in other
// letter case is the same name.
TEST(NameSetTest, FindsEveryNameThroughTheTablesGrowth) {
    for (const bool foldCase : {false, true}) {
        SCOPED_TRACE(foldCase ? "case folded" : "exact");
        NameSet set;
        set.Clear(foldCase);
        constexpr int Count = 200000; // the table grows a dozen times
        for (int k = 0; k < Count; ++k)
            ASSERT_TRUE(set.Add("O" + std::to_string(k) + ".NC").empty()) << k;
        EXPECT_EQ(set.Size(), size_t{Count});
        for (int k = 0; k < Count; ++k) {
            const std::string name = "O" + std::to_string(k) + ".NC";
            ASSERT_TRUE(set.Contains(name)) << name;
            ASSERT_EQ(set.Add(name), name);
            ASSERT_FALSE(set.Contains("P" + std::to_string(k) + ".NC")) << k;
        }
        EXPECT_EQ(set.Contains("o17.nc"), foldCase);
        EXPECT_EQ(set.Add("o17.nc"), foldCase ? std::string_view("O17.NC") : std::string_view());
        std::vector<std::string> inOrder;
        set.ForEach([&](std::string_view name) { inOrder.emplace_back(name); });
        ASSERT_EQ(inOrder.size(), set.Size());
        EXPECT_EQ(inOrder.front(), "O0.NC");
        EXPECT_EQ(inOrder[Count - 1], "O199999.NC");
    }
}

} // namespace
} // namespace segmora
