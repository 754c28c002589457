#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QevTypesC.h"
#include "plugins/api/PluginTypes.h"
#include "plugins/api/QevApi.h"

namespace {

// A plug-in written in C sees the same lists as one in C++.
TEST(QevTypes, CPluginSeesTheSameLists) {
  const QevTypeRowC cxx[] = {
#define X(sfx, NAME, id, name, size) {QEV_TYPE_##NAME, name, size},
      QEV_VAR_TYPES(X)
#undef X
  };
  ASSERT_EQ(kQevVarTypesCCount, std::size(cxx));
  for (size_t i = 0; i < std::size(cxx); ++i) {
    EXPECT_EQ(kQevVarTypesC[i].id, cxx[i].id) << cxx[i].name;
    EXPECT_STREQ(kQevVarTypesC[i].name, cxx[i].name);
    EXPECT_EQ(kQevVarTypesC[i].size, cxx[i].size) << cxx[i].name;
  }
  EXPECT_EQ(kQevVarAliasesCCount, 11u);
  ASSERT_EQ(kQevMapTypesCCount, 12u);
  EXPECT_EQ(kQevMapTypesC[6].id, QEV_MAPTYPE_HF);
  EXPECT_STREQ(kQevMapTypesC[6].name, "HF");
  EXPECT_EQ(kQevMapTypesC[6].size, int32_t(sizeof(float)));
}

// No id and no name stands twice: a lookup by either finds one type.
TEST(QevTypes, IdsAndNamesAreUnique) {
  std::set<int32_t> ids;
  std::set<std::string> names;
  for (size_t i = 0; i < kQevVarTypesCCount; ++i) {
    EXPECT_TRUE(ids.insert(kQevVarTypesC[i].id).second) << kQevVarTypesC[i].id;
    EXPECT_TRUE(names.insert(kQevVarTypesC[i].name).second) << kQevVarTypesC[i].name;
  }
  for (size_t i = 0; i < kQevVarAliasesCCount; ++i) {
    EXPECT_TRUE(ids.count(kQevVarAliasesC[i].id)) << kQevVarAliasesC[i].name;
    EXPECT_TRUE(names.insert(kQevVarAliasesC[i].name).second) << kQevVarAliasesC[i].name;
  }
  std::set<int32_t> codes;
  for (size_t i = 0; i < kQevMapTypesCCount; ++i) EXPECT_TRUE(codes.insert(kQevMapTypesC[i].id).second);
}

// The client library's lookup: every name and alias of the lists finds its
// id, every id its canonical name; other words and ids find nothing.
TEST(QevTypes, TheLookupByNameAndIdCoversTheLists) {
  for (size_t i = 0; i < kQevVarTypesCCount; ++i) {
    SCOPED_TRACE(kQevVarTypesC[i].name);
    EXPECT_EQ(vorn::PluginTypeIdOfName(kQevVarTypesC[i].name), kQevVarTypesC[i].id);
    EXPECT_STREQ(vorn::PluginTypeName(kQevVarTypesC[i].id), kQevVarTypesC[i].name);
  }
  for (size_t i = 0; i < kQevVarAliasesCCount; ++i)
    EXPECT_EQ(vorn::PluginTypeIdOfName(kQevVarAliasesC[i].name), kQevVarAliasesC[i].id) << kQevVarAliasesC[i].name;
  EXPECT_STREQ(vorn::PluginTypeName(QEV_TYPE_FORMAT), "FileConfig");
  const char* words[] = {"", "Float", "int ", "codecs", "unknown"};
  for (const char* word : words) EXPECT_EQ(vorn::PluginTypeIdOfName(word), 0) << word;
  for (int32_t id : {0, -1, 16, 999}) EXPECT_STREQ(vorn::PluginTypeName(id), "unknown") << id;
}

}  // namespace
