// The resource types' field tables checked against the objects and the
// code that uses them: a fresh object holds every row's default, every row
// set away from its default survives the type's copier and its XML form
// (written, read back), and no key is used twice. A row with a wrong
// member, default, key or write rule fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/MaskRange.h"
#include "project/resources/Material.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/Scheme.h"
#include "project/resources/VegType.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

using field_detail::Get;
using field_detail::Put;

// Sets every row to a value that differs from the fresh object's and from
// the other rows' (an enumeration gets its second word).
template <class T>
void SetAway(FieldTable<T> fields, T& obj) {
  int i = 0;
  for (const auto& f : fields) {
    ++i;
    std::visit(
        [&](auto mp) {
          auto& m = obj.*mp;
          using V = decltype(Get(m));
          if constexpr (std::is_same_v<V, bool>)
            Put(m, !Get(m));
          else if constexpr (std::is_same_v<V, int32_t>)
            Put(m, f.words ? 1 : 1000 + i);
          else if constexpr (std::is_same_v<V, float>)
            Put(m, 0.5f + float(i));
          else if constexpr (std::is_same_v<V, std::string>)
            Put(m, "v" + std::to_string(i));
          else
            Put(m, ColourRGB{uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
        },
        f.member);
  }
}

template <class T>
std::string Text(const SField<T>& f, const T& obj) {
  return std::visit(
      [&](auto mp) {
        const auto v = Get(obj.*mp);
        using V = std::remove_const_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>)
          return v;
        else if constexpr (std::is_same_v<V, ColourRGB>)
          return std::to_string(v.r) + "," + std::to_string(v.g) + "," + std::to_string(v.b);
        else
          return std::to_string(v);
      },
      f.member);
}

// The rows (all, or only those kept in the file) that differ between a and b.
template <class T>
std::string Differing(FieldTable<T> fields, const T& a, const T& b, bool fileOnly) {
  std::string out;
  for (const auto& f : fields) {
    if (fileOnly && (f.flags & kFieldNotInFile)) continue;
    if (Text(f, a) != Text(f, b)) out += std::string(" ") + f.key + " (" + Text(f, a) + " / " + Text(f, b) + ")";
  }
  return out;
}

template <class T>
void ExpectDefaults(FieldTable<T> fields, const T& fresh) {
  for (const auto& f : fields) {
    if (std::holds_alternative<std::monostate>(f.def)) continue;
    EXPECT_TRUE(FieldAtDefault(f, fresh)) << f.key << " holds " << Text(f, fresh);
  }
}

// No key twice, no member twice (a row pointing at its neighbour's member
// would leave its own field uncopied and unstored).
template <class T>
void ExpectUniqueRows(FieldTable<T> fields) {
  std::set<std::string> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_TRUE(keys.insert(fields[i].key).second) << fields[i].key;
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(fields[i].member == fields[j].member) << fields[i].key;
  }
}

// The value of a typed variable written as XML and read back.
std::unique_ptr<CVarList> ThroughXml(const CVar& var) {
  std::string text;
  EXPECT_TRUE(Vornxml_WriteString(&var, text));
  auto read = std::make_unique<CVarList>();
  EXPECT_TRUE(Vornxml_ReadString(text, read.get()));
  EXPECT_EQ(read->GetCount(), 1);
  return read;
}

// One resource type: the table's own checks, then copy and XML round trip
// of an object with every row away from its default. extra sets and checks
// the nested records (layers, land types) the same way.
template <class T>
void CheckType(VarTypeID type, FieldTable<T> fields, void (*setNested)(T&) = nullptr,
               void (*checkNested)(const T&, const T&) = nullptr) {
  SCOPED_TRACE(VARFAC_TypeName(type));
  ASSERT_TRUE(RegisterResourceTypes());
  CReportCapture rep;
  ExpectUniqueRows(fields);
  CVar var;
  ASSERT_TRUE(var.Create(type, "item"));
  T* obj = static_cast<T*>(var.GetDataPtr());
  ExpectDefaults(fields, *obj);
  SetAway(fields, *obj);
  if (setNested) setNested(*obj);

  CVar copy;
  ASSERT_TRUE(var.CopyTo(&copy));
  const T* copied = static_cast<const T*>(copy.GetDataPtr());
  EXPECT_EQ(Differing(fields, *obj, *copied, false), "");
  if (checkNested) checkNested(*obj, *copied);

  auto read = ThroughXml(var);
  ASSERT_EQ(read->GetCount(), 1);
  const T* back = read->At(0)->template As<T>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Differing(fields, *obj, *back, true), "");
  if (checkNested) checkNested(*obj, *back);
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

TEST(FieldTables, LandType) { CheckType<CLandType>(VarID_LandType, LandTypeFields()); }

TEST(FieldTables, ClimateAndItsLandTypes) {
  CheckType<CClimate>(
      VarID_Climate, ClimateFields(),
      [](CClimate& c) {
        CLandType* lt = c.AddLandType("Heath");
        ASSERT_NE(lt, nullptr);
        SetAway(LandTypeFields(), *lt);
        lt->m_Name = "Heath";  // the list item's name in the file
      },
      [](const CClimate& a, const CClimate& b) {
        ASSERT_EQ(b.GetLandTypeCount(), 2);
        CLandType* x = nullptr;
        CLandType* y = nullptr;
        ASSERT_TRUE(a.GetLandType(1, &x) && b.GetLandType(1, &y));
        EXPECT_EQ(Differing(LandTypeFields(), *x, *y, true), "");
      });
}

TEST(FieldTables, MaterialAndItsLayers) {
  CheckType<CMaterial>(
      VarID_Material, MaterialFields(),
      [](CMaterial& m) {
        CTexLayer* layer = m.AddLayer();
        SetAway(TexLayerFields(), *layer);
      },
      [](const CMaterial& a, const CMaterial& b) {
        ASSERT_EQ(b.GetLayerCount(), 1);
        EXPECT_EQ(Differing(TexLayerFields(), *a.m_Layers[0], *b.m_Layers[0], true), "");
        // The enabled flags follow the image names on reading.
        EXPECT_TRUE(b.m_Layers[0]->m_TexEnabled.load());
        EXPECT_TRUE(b.m_Layers[0]->m_BumpEnabled.load());
      });
}

TEST(FieldTables, VegetationAndItsRanges) {
  CheckType<CVegType>(
      VarID_VegType, VegTypeFields(), [](CVegType& v) { SetAway(MaskRangeFields(), v.m_WtableRange); },
      [](const CVegType& a, const CVegType& b) {
        EXPECT_EQ(Differing(MaskRangeFields(), a.m_WtableRange, b.m_WtableRange, false), "");
      });
}

TEST(FieldTables, DesignMapSchemeAndItsLayers) {
  CheckType<CSchemeDM>(
      VarID_SchemeDM, SchemeDMFields(), [](CSchemeDM& s) { SetAway(SchemeLayerFields(), s.m_Layers[9]); },
      [](const CSchemeDM& a, const CSchemeDM& b) {
        for (int slot = 0; slot < SCHEME_DM_LAYERS; ++slot)
          EXPECT_EQ(Differing(SchemeLayerFields(), a.m_Layers[slot], b.m_Layers[slot], false), "") << slot;
      });
}

TEST(FieldTables, HeightfieldSchemeAndContourLine) {
  CheckType<CSchemeHF>(VarID_SchemeHF, SchemeHFFields());
  CheckType<CContourLine>(VarID_ContourLine, ContourLineFields());
}

TEST(FieldTables, MaskRange) {
  const FieldTable<MaskRange> fields = MaskRangeFields();
  ExpectUniqueRows(fields);
  ExpectDefaults(fields, MaskRange());
  MaskRange r, back;
  SetAway(fields, r);
  CVarList list;
  ASSERT_TRUE(SaveMaskRange(&list, &r));
  ASSERT_TRUE(LoadMaskRange(&list, &back));
  EXPECT_EQ(Differing(fields, r, back, false), "");
}

// The write rules: a land type at its defaults writes only the rows that
// are always written; a set noise octave brings the random key with it.
TEST(FieldTables, LandTypeWritesOptionalRowsOnlyWhenSet) {
  const FieldTable<CLandType> fields = LandTypeFields();
  const std::set<std::string> always = {"Enabled",           "DisplayCol",  "Params.BaseProb", "Params.MinAltFlag",
                                        "Params.MaxAltFlag", "BlendRadius", "MaterialName"};
  CLandType lt;
  CVarList items;
  ASSERT_TRUE(WriteLandTypeItems(lt, items));
  for (const auto& f : fields)
    EXPECT_EQ(items.Find(f.key) != nullptr, always.count(f.key) > 0) << f.key;
  lt.m_Noise2Oct = 3;
  CVarList more;
  ASSERT_TRUE(WriteLandTypeItems(lt, more));
  EXPECT_NE(more.Find("Noise.RandKey"), nullptr);
  EXPECT_EQ(more.Find("Noise.Gen1.nOct"), nullptr);
}

}  // namespace
}  // namespace vorn
