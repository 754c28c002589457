// The families var, type, str, list and buffer through the real lookup, as
// a plug-in calls them.
#include "extensions/hostapi/HostApiVars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "BoundHostApi.h"
#include "core/Xml.h"
#include "core/hostui/HostUi.h"
#include "support/core/HeadlessHost.h"
#include "support/core/ReportCapture.h"
#include "support/extensions/InProcessPlugin.h"

namespace vorn {
namespace {

// Calls the entries as the plug-in "Fixture" would. The helpers turn results into short texts, so
// that a whole sequence of calls can be compared with one string.
class HostApiVarsTest : public ::testing::Test {
 protected:
  // A temporary list of the plug-in with one int item per letter.
  QevHVar List(const char* letters) {
    QevHVar list = api.var_CreateTemp(QEV_TYPE_VARLIST);
    // Items are created in the order of the letters, so "abc" gives a at index 0, b at 1 and c at
    // 2.
    for (const char* c = letters; *c; ++c) api.list_CreateItem(list, QEV_TYPE_INT, std::string(1, *c).c_str());
    return list;
  }
  // Joins the names without a separator, which is unambiguous only for the one-letter names that
  // List makes.
  std::string Names(QevHVar list) {
    std::string names;
    for (int i = 0; i < api.list_nItems(list); ++i) names += api.var_GetName(api.list_GetItemI(list, i));
    return names;
  }
  template <class T>
  QevHVar Temp(int32_t type, T value) {
    // The entry gets a bare pointer to value, so T must be the C++ type stored for this type ID,
    // such as float for QEV_TYPE_FLOAT.
    QevHVar var = api.var_CreateTemp(type);
    EXPECT_TRUE(api.var_SetValueEx(var, type, &value));
    return var;
  }
  static std::string Bool(bool b) { return b ? "true" : "false"; }
  // Observations in the order written (the parts of a braced list are
  // evaluated in order), joined by blanks.
  static std::string Seq(std::initializer_list<std::string> parts) {
    // Takes a braced list because its parts are evaluated from left to right. As function
    // arguments, calls that depend on each other could run in any order.
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
  }
  static std::string Ptr(const void* p) { return p ? "handle" : "null"; }

  CHeadlessHost app;
  // Declared before api, which is built with its handle. Temporaries belong to this plug-in and
  // are counted by TempCount.
  CInProcessPlugin plugin{"Fixture"};
  CBoundHostApi api{plugin.ID()};
  CReportCapture reports;
};

TEST_F(HostApiVarsTest, EdgeCases) {
  // Each case holds a function and not a result, so its calls run only in the loop below, after
  // the reports have been cleared for it.
  const struct {
    const char* what;
    std::function<std::string()> run;
    std::string observed;
    Msgs errors;
  } cases[] = {
      {"SortI From = To",
       [&] {
         // Moving an item onto its own place succeeds and changes nothing.
         QevHVar l = List("abc");
         return Seq({Bool(api.list_SortI(l, 1, 1)), Names(l)});
       },
       "true abc",
       {}},
      {"SortI to the last",
       [&] {
         // To is the index the item has afterwards: a goes from 0 to 2, and b and c move up one
         // place.
         QevHVar l = List("abc");
         return Seq({Bool(api.list_SortI(l, 0, 2)), Names(l)});
       },
       "true bca",
       {}},
      {"SortI To = nItems",
       [&] {
         // With three items the last valid target is 2; the count itself is refused and the order
         // stays.
         QevHVar l = List("abc");
         return Seq({Bool(api.list_SortI(l, 0, 3)), Names(l)});
       },
       "false abc",
       {"CVarList::Sort error:\r\n - Invalid 'To' index"}},
      {"SortA of an absent name",
       [&] {
         QevHVar l = List("ab");
         return Seq({Bool(api.list_SortA(l, "z", 0)), Names(l)});
       },
       "false ab",
       {"CVarList::SortTo error:\r\n - item not found"}},
      {"CreateItem a.b on an empty list",
       [&] {
         // The dotted name makes a list "a" (type ID 31) with the int "b" inside. The handle
         // returned is that of the inner item, as a lookup by the full path confirms.
         QevHVar l = List("");
         QevHVar item = api.list_CreateItem(l, QEV_TYPE_INT, "a.b");
         QevHVar a = api.list_GetItemI(l, 0);
         return Seq({Names(l), std::to_string(api.var_GetTypeID(a)), Names(a),
                     Bool(item && item == api.list_GetItemA(l, "a.b"))});
       },
       "a 31 b true",
       {}},
      {"CreateItem of a name in use",
       [&] {
         // Nothing is replaced: the call gives null, and the first item stays.
         QevHVar l = List("a");
         return Seq({Ptr(api.list_CreateItem(l, QEV_TYPE_INT, "a")), Names(l)});
       },
       "null a",
       {"CVarList::CreateEx error\r\n - Name 'a' already in use"}},
      {"CreateItem unnamed, twice",
       [&] {
         // Unnamed items do not count as having the same name, so a list can hold several.
         QevHVar l = List("");
         return Seq({Ptr(api.list_CreateItem(l, QEV_TYPE_INT, nullptr)),
                     Ptr(api.list_CreateItem(l, QEV_TYPE_INT, nullptr)), std::to_string(api.list_nItems(l))});
       },
       "handle handle 2",
       {}},
      {"GetItemI at nItems",
       [&] {
         // Reading past the end gives null without a report, unlike a move past the end.
         QevHVar l = List("ab");
         return Seq({Ptr(api.list_GetItemI(l, 1)), Ptr(api.list_GetItemI(l, 2))});
       },
       "handle null",
       {}},
      {"buffer index nItems",
       [&] {
         QevHVar b = api.var_CreateTemp(QEV_TYPE_BUFFER);
         // Four bytes, the item size given to Init, because the buffer entries copy raw items from
         // and to this address.
         int32_t v = 7;
         // Four items have the indexes 0 to 3; both 4 and -1 are refused silently, for reading and
         // for writing.
         return Seq({Bool(api.buffer_Init(b, 4, 4)), Bool(api.buffer_SetValue(b, 3, &v)),
                     Bool(api.buffer_GetValue(b, 3, &v)), Bool(api.buffer_GetValue(b, 4, &v)),
                     Bool(api.buffer_SetValue(b, 4, &v)), Bool(api.buffer_GetValue(b, -1, &v))});
       },
       "true true true false false false",
       {}},
      {"buffer MemSize after Free",
       [&] {
         QevHVar b = api.var_CreateTemp(QEV_TYPE_BUFFER);
         // Four doubles of 8 bytes give the 32 bytes expected, and the item type reads back as 10.
         // After Free, size, count and type are 0 and the pointer is null.
         api.buffer_InitByType(b, 4, QEV_TYPE_DOUBLE);
         return Seq({std::to_string(api.buffer_MemSize(b)), std::to_string(api.buffer_ItemType(b)),
                     Bool(api.buffer_Free(b)), std::to_string(api.buffer_MemSize(b)),
                     std::to_string(api.buffer_nItems(b)), std::to_string(api.buffer_ItemType(b)),
                     Ptr(api.buffer_GetPtr(b))});
       },
       "32 10 true 0 0 0 null",
       {}},
      {"buffer Init twice",
       [&] {
         QevHVar b = api.var_CreateTemp(QEV_TYPE_BUFFER);
         // The second Init does not resize: the buffer keeps its 2 x 2 = 4 bytes and does not grow
         // to 64.
         return Seq(
             {Bool(api.buffer_Init(b, 2, 2)), Bool(api.buffer_Init(b, 8, 8)), std::to_string(api.buffer_MemSize(b))});
       },
       "true false 4",
       {"CBufferWrap::Init error:\r\n - buffer is already allocated"}},
      {"type hVar", [&] { return std::to_string(api.type_GetTypeID("hVar")); }, "25", {}},
      {"type HVAR",
       [&] { return std::to_string(api.type_GetTypeID("HVAR")); },
       "0",
       {"VARFAC_VarTypeInt error:\r\n - Unrecognised var type 'HVAR'"}},
      {"type empty and null",
       [&] {
         // No name at all gives type 0 silently, whereas an unknown name such as 'HVAR' is
         // reported.
         return Seq({std::to_string(api.type_GetTypeID("")), std::to_string(api.type_GetTypeID(nullptr))});
       },
       "0 0",
       {}},
      {"GetVar of an empty or absent name",
       [&] {
         return Seq({Ptr(api.var_GetVar("")), Ptr(api.var_GetVar(nullptr)), Ptr(api.var_GetVar("nothing.here"))});
       },
       "null null null",
       {}},
      {"GetList of a variable that is no list",
       [&] {
         // The variable exists and var_GetVar finds it, but list_GetList also asks for the list
         // type.
         api.var_Create(QEV_TYPE_INT, "plain");
         return Seq({Ptr(api.var_GetVar("plain")), Ptr(api.list_GetList("plain"))});
       },
       "handle null",
       {}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the errors compared are those of this case alone.
    reports.Clear();
    EXPECT_EQ(c.run(), c.observed) << c.what;
    EXPECT_EQ(reports.Errors(), c.errors) << c.what;
  }
}

TEST_F(HostApiVarsTest, GetVarOfADottedNameFindsWhatCreateMade) {
  // Creates the lists recipes and Pomerane on the way and puts the float into the inner one.
  QevHVar made = api.var_Create(QEV_TYPE_FLOAT, "recipes.Pomerane.roughness");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(api.var_GetVar("recipes.Pomerane.roughness"), made);
  // A variable knows only the last part of its path; the rest comes from the lists around it.
  EXPECT_STREQ(api.var_GetName(made), "roughness");
  QevHVar recipes = api.list_GetList("recipes");
  ASSERT_NE(recipes, nullptr);
  // The same variable, reached from the middle of the path with the remaining part.
  EXPECT_EQ(api.list_GetItemA(recipes, "Pomerane.roughness"), made);

  // Another plug-in that knows the name shares the value.
  CInProcessPlugin other("Other");
  CBoundHostApi otherApi(other.ID());
  const float v = 0.75f;
  // Written through the other plug-in's handle and read below through the first one's: names made
  // by var_Create are shared by all plug-ins, unlike temporaries.
  ASSERT_TRUE(otherApi.var_SetValueEx(otherApi.var_GetVar("recipes.Pomerane.roughness"), QEV_TYPE_FLOAT, &v));
  float read = 0;
  EXPECT_TRUE(api.var_GetValueEx(made, QEV_TYPE_FLOAT, &read));
  EXPECT_EQ(read, 0.75f);

  // A second Create of the name fails; the first variable stays.
  EXPECT_EQ(api.var_Create(QEV_TYPE_INT, "recipes.Pomerane.roughness"), nullptr);
  // The message shows the full place of shared variables in the tree, below Fennmark.mem.shared.
  EXPECT_EQ(reports.Errors().front(),
            "CVarList::CreateEx error\r\n - Name 'Fennmark.mem.shared.recipes.Pomerane.roughness' already in use");
  EXPECT_EQ(api.var_GetVar("recipes.Pomerane.roughness"), made);
  // The refused call asked for an int; the existing variable keeps its type.
  EXPECT_EQ(api.var_GetTypeID(made), QEV_TYPE_FLOAT);
}

TEST_F(HostApiVarsTest, CreateTempNeedsAPluginHandle) {
  QevHVar list = List("");
  // A valid variable handle, but that of a list: being a variable is not enough to own
  // temporaries.
  CBoundHostApi notAPlugin(list);
  EXPECT_EQ(notAPlugin.var_CreateTemp(QEV_TYPE_INT), nullptr);
  EXPECT_EQ(ExtFunc_var_CreateTemp(nullptr, QEV_TYPE_INT), nullptr);
  EXPECT_TRUE(reports.Errors().empty());
  EXPECT_EQ(plugin.TempCount(), 1);  // the list above only

  QevHVar a = api.var_CreateTemp(QEV_TYPE_INT);
  QevHVar b = api.var_CreateTemp(QEV_TYPE_INT);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_STREQ(api.var_GetName(a), "");
  EXPECT_EQ(plugin.TempCount(), 3);
  EXPECT_TRUE(api.var_Delete(a));
  // From 3 to 2: deleting by handle also takes the temporary off the plug-in's list.
  EXPECT_EQ(plugin.TempCount(), 2);
}

TEST_F(HostApiVarsTest, SetVarRefCases) {
  QevHVar src = Temp(QEV_TYPE_FLOAT, 1.5f);
  // Temporaries start without a name; this one lets the test see that the name is carried over as
  // well.
  ASSERT_TRUE(api.var_Rename(src, "height"));

  // Into a variant holding an int: a float named like the source, sharing
  // its value.
  QevHVar variant = api.var_CreateTemp(2);
  // The data of a variant is itself a variable, so its data pointer serves as a handle.
  QevHVar inner = api.var_GetDataPtr(variant);
  ASSERT_TRUE(api.var_ReInit(inner, QEV_TYPE_INT));
  EXPECT_TRUE(api.var_SetVarRef(variant, src));
  EXPECT_EQ(api.var_GetTypeID(inner), QEV_TYPE_FLOAT);
  EXPECT_STREQ(api.var_GetName(inner), "height");
  // Changed only after the reference was made, so seeing it through inner proves sharing and not a
  // copy.
  const float later = -4.25f;
  ASSERT_TRUE(api.var_SetValueEx(src, QEV_TYPE_FLOAT, &later));
  float seen = 0;
  EXPECT_TRUE(api.var_GetValueEx(inner, QEV_TYPE_FLOAT, &seen));
  EXPECT_EQ(seen, -4.25f);

  // Into an hvar: the handle itself.
  QevHVar hvar = api.var_CreateTemp(QEV_TYPE_HVAR);
  EXPECT_TRUE(api.var_SetVarRef(hvar, src));
  QevHVar stored = nullptr;
  EXPECT_TRUE(api.var_GetValue(hvar, &stored));
  // An hvar keeps the source's handle as its value; it does not become a float.
  EXPECT_EQ(stored, src);

  // Of the same type: one value seen through both.
  QevHVar same = Temp(QEV_TYPE_FLOAT, 0.0f);
  EXPECT_TRUE(api.var_SetVarRef(same, src));
  // Equal data pointers: the 0.0 that same held before has been replaced by the source's own
  // storage.
  EXPECT_EQ(api.var_GetDataPtr(same), api.var_GetDataPtr(src));
  EXPECT_TRUE(reports.Errors().empty());

  // Refusals, each with its message and nothing changed.
  QevHVar holder = api.var_Create(QEV_TYPE_VARLIST, "holder");
  // The source of the fifth refusal: held is part of the value that a reference in holder would
  // replace.
  QevHVar held = api.list_CreateItem(holder, QEV_TYPE_VARLIST, "held");
  api.list_CreateItem(held, QEV_TYPE_INT, "deep");
  QevHVar wrapped = api.var_CreateTemp(2);  // a variant whose inner list holds a list
  QevHVar wrappedInner = api.var_GetDataPtr(wrapped);
  ASSERT_TRUE(api.var_ReInit(wrappedInner, QEV_TYPE_VARLIST));
  // The same containment one step deeper, through the variant's inner variable, so the check has
  // to look inside variants too.
  QevHVar innerHeld = api.list_CreateItem(wrappedInner, QEV_TYPE_VARLIST, "x");
  QevHVar intVar = Temp(QEV_TYPE_INT, 3);
  QevHVar empty = api.var_CreateTemp(1);  // void: no value
  const struct {
    QevHVar dest, src;
    const char* error;
  } refused[] = {
      {nullptr, src, "ExtFunc_var_SetVarRef error:\r\n - invalid destination handle"},
      {intVar, nullptr, "ExtFunc_var_SetVarRef error:\r\n - invalid source handle"},
      {intVar, empty, "ExtFunc_var_SetVarRef error:\r\n - cannot get source data"},
      {intVar, src, "ExtFunc_var_SetVarRef error:\r\n - data type mismatch"},
      {holder, held, "ExtFunc_var_SetVarRef error:\r\n - source lies inside the destination"},
      {wrapped, innerHeld, "ExtFunc_var_SetVarRef error:\r\n - source lies inside the destination"},
  };
  for (const auto& r : refused) {
    reports.Clear();
    EXPECT_FALSE(api.var_SetVarRef(r.dest, r.src)) << r.error;
    // Exactly one message per refusal, which also shows which check stopped it.
    EXPECT_EQ(reports.Errors(), Msgs({r.error}));
  }
  // The destinations still hold their old contents, so the checks come before anything is
  // released.
  EXPECT_EQ(Names(holder), "held");
  EXPECT_EQ(Names(held), "deep");
  EXPECT_EQ(Names(wrappedInner), "x");
  int32_t i = 0;
  EXPECT_TRUE(api.var_GetValueEx(intVar, QEV_TYPE_INT, &i));
  EXPECT_EQ(i, 3);

  // Onto itself: nothing changes, and the value is still freed with it
  // (the leak check of the sanitizer build watches this).
  EXPECT_TRUE(api.var_SetVarRef(src, src));
  EXPECT_TRUE(api.var_GetValueEx(src, QEV_TYPE_FLOAT, &seen));
  EXPECT_EQ(seen, -4.25f);
}

TEST_F(HostApiVarsTest, RenameToASiblingsNameFailsAndTheListStillReadsBack) {
  QevHVar saved = api.var_Create(QEV_TYPE_VARLIST, "saved");
  for (const char* name : {"a", "b"}) ASSERT_NE(api.list_CreateItem(saved, QEV_TYPE_INT, name), nullptr);
  QevHVar b = api.list_GetItemA(saved, "b");

  // Names in a list must stay unique, because lookups and var_Create go by them.
  EXPECT_FALSE(api.var_Rename(b, "a"));
  EXPECT_EQ(reports.Errors(), Msgs({"ExtFunc_var_Rename error:\r\n - name 'a' is already in use"}));
  EXPECT_EQ(Names(saved), "ab");
  // The clash check must leave out the variable itself, or renaming to the current name would
  // fail.
  EXPECT_TRUE(api.var_Rename(b, "b"));  // its own name
  EXPECT_TRUE(api.var_Rename(b, "c"));
  EXPECT_EQ(Names(saved), "ac");
  EXPECT_FALSE(api.var_Rename(nullptr, "d"));
  QevHVar variant = api.var_CreateTemp(2);
  EXPECT_FALSE(api.var_Rename(api.var_GetDataPtr(variant), "e"));  // its inner variable has no type yet

  std::string text;
  // Writes the list as XML and reads it into a fresh one, which checks that the refused and the
  // accepted renames left a list that can be saved.
  ASSERT_TRUE(Vornxml_WriteString(static_cast<CVar*>(saved), text));
  CVarList back;
  ASSERT_TRUE(Vornxml_ReadString(text, &back));
  // The list saved is the single item read back, with a and c inside it.
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_TRUE(back.At(0)->IsSameAs(static_cast<CVar*>(saved)));
}

TEST_F(HostApiVarsTest, ReInitKeepsTheVariableInItsList) {
  QevHVar var = Temp(QEV_TYPE_INT, 9);
  ASSERT_EQ(plugin.TempCount(), 1);
  // Changes the type in place: the handle stays valid and the new string starts empty.
  EXPECT_TRUE(api.var_ReInit(var, QEV_TYPE_STRING));
  EXPECT_STREQ(api.str_GetText(var), "");
  // Type 0 is no type to change to; it is also what a failed type lookup returns.
  EXPECT_FALSE(api.var_ReInit(var, 0));
  // Works only because the variable is still in the plug-in's list of temporaries, where the count
  // then drops to 0.
  EXPECT_TRUE(api.var_Delete(var));
  EXPECT_EQ(plugin.TempCount(), 0);
}

TEST_F(HostApiVarsTest, DeleteOnlyWhatAListHolds) {
  QevHVar list = List("ab");
  EXPECT_TRUE(api.var_Delete(api.list_GetItemA(list, "a")));
  EXPECT_EQ(Names(list), "b");
  QevHVar variant = api.var_CreateTemp(2);
  EXPECT_FALSE(api.var_Delete(api.var_GetDataPtr(variant)));  // the variant's inner variable
  EXPECT_FALSE(api.var_Delete(nullptr));
  // The plug-in's handle is a variable too, but it is an item of no list that could remove it.
  EXPECT_FALSE(api.var_Delete(plugin.ID()));  // stands alone
  EXPECT_TRUE(reports.Errors().empty());
}

TEST_F(HostApiVarsTest, ValuesAndText) {
  QevHVar f = Temp(QEV_TYPE_FLOAT, 2.5f);
  QevHVar s = api.var_CreateTemp(QEV_TYPE_STRING);
  EXPECT_TRUE(api.var_GetValueA(f, s));
  EXPECT_STREQ(api.str_GetText(s), "2.5");
  // Sets the float from text. 2.5 and -0.125 are exact in binary, so the comparisons need no
  // tolerance.
  EXPECT_TRUE(api.var_SetValueA(f, "-0.125"));
  float v = 0;
  EXPECT_TRUE(api.var_GetValue(f, &v));
  EXPECT_EQ(v, -0.125f);
  // No conversion to another type: v has room for 4 bytes, and a double would write 8.
  EXPECT_FALSE(api.var_GetValueEx(f, QEV_TYPE_DOUBLE, &v));  // exactly the type, silently
  EXPECT_FALSE(api.var_SetValueEx(f, QEV_TYPE_INT, &v));

  QevHVar b = Temp(QEV_TYPE_BOOL, true);
  EXPECT_TRUE(api.var_GetValueA(b, s));
  EXPECT_STREQ(api.str_GetText(s), "true");
  EXPECT_TRUE(reports.Errors().empty());

  QevHVar notStr = Temp(QEV_TYPE_INT, 1);
  // The text needs a string as destination. This mismatch is reported, while the two above stay
  // silent.
  EXPECT_FALSE(api.var_GetValueA(f, notStr));
  EXPECT_EQ(reports.Errors(), Msgs({"CVar::SetValue2 error:\r\n - incorrect data type"}));

  QevHVar g = Temp(QEV_TYPE_FLOAT, 8.0f);
  EXPECT_TRUE(api.var_CopyValue(f, g));
  EXPECT_TRUE(api.var_GetValue(f, &v));
  EXPECT_EQ(v, 8.0f);
  // Copying asks for equal types as well, so an int does not go into a float.
  EXPECT_FALSE(api.var_CopyValue(f, notStr));

  EXPECT_TRUE(api.type_GetTypeName(QEV_TYPE_HVAR, s));
  EXPECT_STREQ(api.str_GetText(s), "hvar");
  EXPECT_FALSE(api.type_GetTypeName(QEV_TYPE_HVAR, notStr));
  // Null text is accepted and empties the string.
  EXPECT_TRUE(api.str_SetText(s, nullptr));
  EXPECT_STREQ(api.str_GetText(s), "");
  // Null, not "", marks a variable that is no string.
  EXPECT_EQ(api.str_GetText(f), nullptr);
  EXPECT_FALSE(api.str_SetText(f, "x"));
}

TEST_F(HostApiVarsTest, ListAppendAndDeletes) {
  QevHVar dest = List("ab");
  QevHVar src = List("cd");
  EXPECT_TRUE(api.list_Append(dest, src));
  EXPECT_EQ(Names(dest), "abcd");
  // The refusal covers the whole source: with c and d both taken, nothing is added.
  EXPECT_FALSE(api.list_Append(dest, src));  // the names are taken now
  EXPECT_EQ(Names(dest), "abcd");
  EXPECT_FALSE(api.list_Append(dest, Temp(QEV_TYPE_INT, 0)));
  EXPECT_TRUE(api.list_DelItemA(dest, "b"));
  // After b is gone the order is a, c, d, so index 0 removes a. Two items are left, which makes
  // index 2 below invalid.
  EXPECT_TRUE(api.list_DelItemI(dest, 0));
  EXPECT_FALSE(api.list_DelItemI(dest, 2));
  EXPECT_EQ(Names(dest), "cd");
  EXPECT_TRUE(api.list_DelAll(dest));
  EXPECT_EQ(api.list_nItems(dest), 0);
  EXPECT_FALSE(api.list_DelAll(Temp(QEV_TYPE_INT, 0)));
}

// Entries given a handle of another type answer their failure value, silently.
TEST_F(HostApiVarsTest, WrongHandlesGiveTheFailureValue) {
  QevHVar i = Temp(QEV_TYPE_INT, 1);
  // Null and an int variable take the same path, so a plug-in need not check a handle before these
  // calls.
  for (QevHVar h : {static_cast<QevHVar>(nullptr), i}) {
    EXPECT_EQ(api.list_nItems(h), 0);
    EXPECT_EQ(api.list_CreateItem(h, QEV_TYPE_INT, "x"), nullptr);
    EXPECT_EQ(api.list_GetItemI(h, 0), nullptr);
    EXPECT_EQ(api.list_GetItemA(h, "x"), nullptr);
    EXPECT_FALSE(api.list_SortI(h, 0, 0));
    EXPECT_FALSE(api.buffer_Init(h, 1, 1));
    EXPECT_FALSE(api.buffer_InitByType(h, 1, QEV_TYPE_INT));
    EXPECT_FALSE(api.buffer_Free(h));
    EXPECT_EQ(api.buffer_nItems(h), 0);
    EXPECT_EQ(api.buffer_ItemSize(h), 0);
    EXPECT_EQ(api.buffer_GetPtr(h), nullptr);
    EXPECT_EQ(api.str_GetText(h), nullptr);
  }
  EXPECT_EQ(api.var_GetName(nullptr), nullptr);
  EXPECT_EQ(api.var_GetTypeID(nullptr), 0);
  EXPECT_FALSE(api.var_IsType(nullptr, 0));
  EXPECT_EQ(api.var_GetDataPtr(nullptr), nullptr);
  EXPECT_FALSE(api.var_GetValue(nullptr, &i));
  EXPECT_FALSE(api.var_SetValueA(nullptr, "1"));
  EXPECT_TRUE(reports.Errors().empty());
}

// The editor the GUI installs, as the three entries call it.
struct SEditCall {
  // The defaults mean that nothing was called yet; the pointers are only compared and never
  // followed.
  CVar* var = nullptr;
  std::string title;
  CVarList* options = nullptr;
  int calls = 0;
};
class CRecordingEditor : public CHeadlessUi {
 public:
  bool VarUI_EditVar(CVar* var, const char* title, CVarList* options) override {
    // The right side is built before the assignment, so edit.calls is still the old count. A null
    // title could not become a std::string, so the entries must pass "" for it.
    edit = {var, title, options, edit.calls + 1};
    return true;
  }
  SEditCall edit;
};

TEST_F(HostApiVarsTest, EditUIGoesToTheInstalledEditor) {
  QevHVar var = Temp(QEV_TYPE_INT, 5);
  QevHVar options = List("ab");
  // The headless host has no editor, which a plug-in sees as the user pressing Cancel.
  EXPECT_FALSE(api.var_EditUI(var, "Radius"));  // no editor: as cancelled

  CRecordingEditor editor;
  SetHostUi(&editor);
  // A reference into the editor, so each call below shows up here at once.
  SEditCall& g_edit = editor.edit;
  EXPECT_TRUE(api.var_EditUI(var, "Radius"));
  EXPECT_EQ(g_edit.var, static_cast<CVar*>(var));
  EXPECT_EQ(g_edit.title, "Radius");
  EXPECT_EQ(g_edit.options, nullptr);
  EXPECT_TRUE(api.var_EditUI2(var, nullptr, options));
  EXPECT_EQ(g_edit.title, "");
  EXPECT_EQ(g_edit.options, static_cast<CVar*>(options)->As<CVarList>());
  // An options handle of the wrong type does not stop the edit; the editor just gets none.
  EXPECT_TRUE(api.var_EditUI2(var, "t", var));  // not a list: no options
  EXPECT_EQ(g_edit.options, nullptr);
  EXPECT_TRUE(api.var_EditUIEx(var, "t", 99, options));
  EXPECT_EQ(g_edit.options, static_cast<CVar*>(options)->As<CVarList>());
  EXPECT_FALSE(api.var_EditUI(nullptr, "t"));
  // Four calls reached the editor: the one with a null variable was refused before it.
  EXPECT_EQ(g_edit.calls, 4);
  // The editor is a local object, so the host must let go of it before the test returns.
  SetHostUi(nullptr);
}

}  // namespace
}  // namespace vorn
