// The factory's rows checked row by row: every type with a text form reads
// back what it writes, copies compare equal, different values compare
// unequal, and every type of the fixed table that the core makes is
// created and deleted through its row. A wrong hook in one row fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Two texts of different values of one type.
struct TextPair {
  VarTypeID type;
  const char* a;
  const char* b;
};

const TextPair kTextPairs[] = {
    {VarID_bool, "true", "false"},
    {VarID_char, "A", "#200"},
    {VarID_byte, "200", "7"},
    {VarID_sbyte, "-100", "100"},
    {VarID_short, "-30000", "12"},
    {VarID_ushort, "65000", "1"},
    {VarID_int, "-2000000000", "2000000000"},
    {VarID_uint, "4000000000", "3"},
    {VarID_int64, "-9000000000000", "9000000000000"},
    {VarID_float, "1.25", "-3.5e-07"},
    {VarID_double, "0.1", "-1e+300"},
    {VarID_string, "one<br/>two", "One"},
    {VarID_colour, "255, 0, 7", "1, 2, 3"},
    {VarID_vector3c, "-128, 0, 127", "1, 1, 1"},
    {VarID_vector3i, "-7, 8, 2000000", "0, 0, 1"},
    {VarID_vector3f, "0.5, -0.25, 1024", "0.5, -0.25, 1023"},
    {VarID_vector3d, "0.1, 2e+100, -3", "0.1, 2e+100, -4"},
    {VarID_VarTypeID, "varlist", "colour"},
    {VarID_mapid, "5", "12"},
};

std::unique_ptr<CVar> Parsed(VarTypeID type, const char* text) {
  auto v = std::make_unique<CVar>();
  EXPECT_TRUE(v->Create(type, "v"));
  EXPECT_TRUE(VARFAC_StrToData(v.get(), text)) << text;
  return v;
}

std::string Plain(const CVar& v) {
  std::string out;
  EXPECT_TRUE(VARFAC_FormatDataStr(&v, out, false));
  return out;
}

// The string row's plain text keeps a line break as it is (the XML layer
// writes "<br/>" for it), so strings skip the text round trip.
TEST(VarTypeRows, TextFormsReadBackAndCompare) {
  for (const auto& p : kTextPairs) {
    SCOPED_TRACE(VARFAC_TypeName(p.type));
    CReportCapture rep;
    auto a = Parsed(p.type, p.a);
    auto b = Parsed(p.type, p.b);
    EXPECT_TRUE(VARFAC_CompareData(p.type, a->GetDataPtr(), a->GetDataPtr()));
    EXPECT_FALSE(VARFAC_CompareData(p.type, a->GetDataPtr(), b->GetDataPtr()));
    EXPECT_NE(Plain(*a), Plain(*b));

    // parse(format(x)) == x
    for (const CVar* x : {a.get(), b.get()}) {
      const std::string text = Plain(*x);
      if (p.type == VarID_string) continue;
      auto back = Parsed(p.type, text.c_str());
      EXPECT_TRUE(VARFAC_CompareData(p.type, x->GetDataPtr(), back->GetDataPtr())) << text;
      EXPECT_EQ(Plain(*back), text);
    }

    // copy, then equal in value and text
    CVar c;
    ASSERT_TRUE(c.Create(p.type, "c"));
    EXPECT_TRUE(VARFAC_CopyValues(p.type, b->GetDataPtr(), c.GetDataPtr()));
    EXPECT_TRUE(VARFAC_CompareData(p.type, b->GetDataPtr(), c.GetDataPtr()));
    EXPECT_EQ(Plain(c), Plain(*b));
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
}

// Objects without a reading: a change made through the C++ type shows in
// compare and survives copy.
struct ObjectCase {
  VarTypeID type;
  void (*change)(void* data);
  void (*prepare)(void* data) = nullptr;  // applied to every object first
};

const ObjectCase kObjects[] = {
    {VarID_variant,
     [](void* d) {
       static_cast<CVar*>(d)->Set<int32_t>(4);
     },
     // two empty variants are not comparable
     [](void* d) { static_cast<CVar*>(d)->Create(VarID_int, "x"); }},
    {VarID_varlist, [](void* d) { static_cast<CVarList*>(d)->SetValueA("a.b", int32_t(3)); }},
    {VarID_filesel, [](void* d) { static_cast<CFileSelector*>(d)->DefaultExt = "png"; }},
    {VarID_dirsel, [](void* d) { static_cast<CDirSelector*>(d)->Path = "/tmp/x"; }},
    {VarID_combosel, [](void* d) { static_cast<CComboSelector*>(d)->Selection = "b"; }},
};

TEST(VarTypeRows, ObjectsCopyAndCompare) {
  for (const auto& o : kObjects) {
    SCOPED_TRACE(VARFAC_TypeName(o.type));
    CReportCapture rep;
    void* fresh = nullptr;
    void* changed = nullptr;
    void* copy = nullptr;
    ASSERT_TRUE(VARFAC_CreateData(o.type, &fresh));
    ASSERT_TRUE(VARFAC_CreateData(o.type, &changed));
    ASSERT_TRUE(VARFAC_CreateData(o.type, &copy));
    if (o.prepare)
      for (void* d : {fresh, changed, copy}) o.prepare(d);
    EXPECT_TRUE(VARFAC_CompareData(o.type, fresh, changed));
    o.change(changed);
    EXPECT_FALSE(VARFAC_CompareData(o.type, fresh, changed));
    EXPECT_TRUE(VARFAC_CopyValues(o.type, changed, copy));
    EXPECT_TRUE(VARFAC_CompareData(o.type, changed, copy));
    // The XML form, where the row has one of its own, reads back the same.
    if (VARFAC_HasXmlForm(o.type)) {
      CVar holder;
      ASSERT_TRUE(holder.Create(o.type, "x"));
      EXPECT_TRUE(VARFAC_CopyValues(o.type, changed, holder.GetDataPtr()));
      std::string text;
      CVarList back;
      ASSERT_TRUE(Vornxml_WriteString(&holder, text));
      ASSERT_TRUE(Vornxml_ReadString(text, &back));
      ASSERT_EQ(back.GetCount(), 1);
      EXPECT_TRUE(VARFAC_CompareData(o.type, changed, back.At(0)->GetDataPtr())) << text;
    }
    for (void* d : {fresh, changed, copy}) EXPECT_TRUE(VARFAC_DeleteData(o.type, d));
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
}

// Every id of the fixed table: the core makes a value type as zeroed bytes
// of its size, and every type it makes is deleted through the same row.
TEST(VarTypeRows, EveryCoreTypeIsMadeAndFreed) {
  const VarTypeID ids[] = {
#define X(sfx, NAME, id, name, size) id,
      VORN_VAR_TYPES(X)
#undef X
  };
  int made = 0;
  for (VarTypeID id : ids) {
    SCOPED_TRACE(VARFAC_TypeName(id));
    if (id == VarID_void || VARFAC_IsRegistered(id)) continue;
    CReportCapture rep;
    const bool core = VARFAC_GetHooks(id) != nullptr;
    void* d = nullptr;
    EXPECT_EQ(VARFAC_CreateData(id, &d), core);
    if (!core) continue;
    ++made;
    const int size = VARFAC_GetDataSize(id);
    rep.Clear();
    for (int i = 0; i < size; ++i) EXPECT_EQ(static_cast<const unsigned char*>(d)[i], 0) << i;
    EXPECT_TRUE(VARFAC_DeleteData(id, d));
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
  EXPECT_GE(made, 30);
}

// The editor slot is empty until a higher layer fills it; it serves built-in
// and registered types alike and survives a new registration.
TEST(VarTypeRows, EditorSlot) {
  static int calls = 0;
  VarEditorFn editor = [](CVar*) {
    ++calls;
    return true;
  };
  EXPECT_EQ(VARFAC_GetEditor(VarID_colour), nullptr);
  EXPECT_TRUE(VARFAC_SetEditor(VarID_colour, editor));
  EXPECT_EQ(VARFAC_GetEditor(VarID_colour), editor);
  EXPECT_EQ(VARFAC_GetHooks(VarID_colour)->edit, editor);
  EXPECT_TRUE(VARFAC_GetEditor(VarID_colour)(nullptr));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(VARFAC_SetEditor(VarID_colour, nullptr));
  EXPECT_EQ(VARFAC_GetEditor(VarID_colour), nullptr);

  // Neither built in nor registered: nothing to hold an editor.
  EXPECT_FALSE(VARFAC_SetEditor(9011, editor));
  EXPECT_FALSE(VARFAC_SetEditor(VarID_MapGroup, editor));
  EXPECT_EQ(VARFAC_GetEditor(9011), nullptr);

  struct Item {
    int v = 0;
  };
  ASSERT_TRUE(VARFAC_RegisterType(9011, "EditorProbe", VarTypeHooksFor<Item>()));
  EXPECT_TRUE(VARFAC_SetEditor(9011, editor));
  ASSERT_TRUE(VARFAC_RegisterType(9011, "EditorProbe", VarTypeHooksFor<Item>()));
  EXPECT_EQ(VARFAC_GetEditor(9011), editor);
  EXPECT_TRUE(VARFAC_UnregisterType(9011));
  EXPECT_EQ(VARFAC_GetEditor(9011), nullptr);
}

}  // namespace
}  // namespace vorn
