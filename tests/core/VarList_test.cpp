// The variable list: names, dotted paths, get-or-create, insertion, order,
// and the copy, append, merge and update operations, with their messages.
#include <gtest/gtest.h>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Reads the top-level names in list order, so comparing the result checks order as well as
// content. A nested list shows up by its own name alone.
std::vector<std::string> Names(const CVarList& l) {
  std::vector<std::string> n;
  for (CVar* v : l) n.push_back(v->GetName());
  return n;
}

// A plain miss returns -1 and logs nothing, while an empty or null name also returns -1 but logs
// an error. The log is checked once before the bad names are tried, to keep the two cases apart.
TEST(VarList, FindItemA) {
  CReportCapture rep;
  CVarList l;
  EXPECT_EQ(l.FindItemA("x"), -1);
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_EQ(l.FindItemA(""), -1);
  EXPECT_EQ(l.FindItemA(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::FindItemA error\r\n - Zero length item name",
                                "CVarList::FindItemA error\r\n - item name is NULL"}));
}

TEST(VarList, NamesAreCaseSensitive) {
  CVarList l;
  ASSERT_TRUE(l.Create(VarID_int, "Alpha"));
  ASSERT_TRUE(l.Create(VarID_int, "alpha"));
  // The index follows creation order, so "Alpha" is 0 and "alpha" is 1.
  EXPECT_EQ(l.FindItemA("alpha"), 1);
  EXPECT_EQ(l.FindItemA("Alpha"), 0);
}

TEST(VarList, PathThroughNonListFailsSilently) {
  CReportCapture rep;
  CVarList l;
  // Builds a list "a" holding the int "b". Then "a.b.c" has to step through an int, "a.x" misses
  // inside the list, and "q" misses at the top.
  l.SetValueA("a.b", int32_t(1));
  CVar* v = nullptr;
  EXPECT_FALSE(l.GetItemA("a.b.c", &v));
  EXPECT_FALSE(l.GetItemA("a.x", &v));
  EXPECT_FALSE(l.ItemExistsA("q"));
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_FALSE(l.GetItemA(static_cast<const char*>(nullptr), &v));
  EXPECT_FALSE(l.GetItemA("", &v));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetItemA error\r\n - VarTag is NULL",
                                "CVarList::GetItemA error\r\n - VarTag is zero-length"}));
}

// The second call must return the very same item, not an equal one, hence the pointer comparison.
// The count stays 1 because "B" and "C" live below "A" and the outer list holds just "A".
TEST(VarList, GetOrCreateExBuildsTheTreeOnce) {
  CReportCapture rep;
  CVarList l;
  CVar *first = nullptr, *second = nullptr;
  ASSERT_TRUE(l.GetOrCreateEx(VarID_int, "A.B.C", &first));
  EXPECT_EQ(l.GetItemTypeA("A"), VarID_varlist);
  EXPECT_EQ(l.GetItemTypeA("A.B"), VarID_varlist);
  ASSERT_TRUE(l.GetOrCreateEx(VarID_int, "A.B.C", &second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_TRUE(rep.Errors().empty());
}

TEST(VarList, GetOrCreateExTypeMismatch) {
  CReportCapture rep;
  CVarList l;
  CVar* v = nullptr;
  ASSERT_TRUE(l.GetOrCreateEx(VarID_int, "a.b", &v));
  EXPECT_FALSE(l.GetOrCreateEx(VarID_float, "a.b", &v));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetOrCreateEx error:\r\n - Variable type mismatch (int vs. float)"}));
  // Without this the mismatch already checked above would still be in the log and the exact
  // comparison below would fail.
  rep.Clear();
  // Through an intermediate int.
  EXPECT_FALSE(l.GetOrCreateEx(VarID_int, "a.b.c", &v));
  // Two layers report, innermost first: GetOrCreate finds that "b" is an int and not a list, then
  // GetOrCreateEx names the path step it could not enter.
  EXPECT_EQ(rep.Errors(),
            Msgs({"CVarList::GetOrCreate error:\r\n - Variable type mismatch",
                  "CVarList::GetOrCreateEx error:\r\n - can neither get nore create required VarList 'b'"}));
}

// The position of the empty name decides who reports it. In "a." it is the last step, caught by
// GetOrCreateEx or GetItemA itself. In "a..b" and ".a" it is a step on the way, caught by the
// GetOrCreate or FindItemA used to walk down.
TEST(VarList, EmptyNamesInPaths) {
  const struct {
    const char* path;
    const char* message;
    const char* lookupMessage;
  } cases[] = {
      {"a.", "CVarList::GetOrCreateEx error:\r\n - Variable name has zero length",
       "CVarList::GetItemA error\r\n - VarTag is zero-length"},
      {"a..b", "CVarList::GetOrCreate error:\r\n - Variable name has zero length",
       "CVarList::FindItemA error\r\n - Zero length item name"},
      {".a", "CVarList::GetOrCreate error:\r\n - Variable name has zero length",
       "CVarList::FindItemA error\r\n - Zero length item name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh log and list for each path, so that nothing created or reported for one case can
    // affect the next.
    CReportCapture rep;
    CVarList l;
    CVar* v = nullptr;
    EXPECT_FALSE(l.GetOrCreateEx(VarID_int, c.path, &v));
    // Searches for the message within the whole log instead of comparing exactly, so further
    // messages around it do not matter.
    EXPECT_NE(rep.AllErrors().find(c.message), std::string::npos) << rep.AllErrors();
    rep.Clear();
    EXPECT_FALSE(l.GetItemA(c.path, &v));
    EXPECT_NE(rep.AllErrors().find(c.lookupMessage), std::string::npos) << rep.AllErrors();
  }
}

TEST(VarList, AbsurdPathDepthIsRefused) {
  CReportCapture rep;
  CVarList l;
  std::string path = "a";
  // Gives 100001 names in the path. The count of 0 checked below shows that the refusal leaves not
  // even the first list "a" behind.
  for (int i = 0; i < 100000; ++i) path += ".a";
  CVar* v = nullptr;
  EXPECT_FALSE(l.GetOrCreateEx(VarID_int, path.c_str(), &v));
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetOrCreateEx error:\r\n - path nested deeper than 512 levels"}));
  std::string ok = "a";
  // 201 names, well under the limit of 512, so an ordinary deep path still works.
  for (int i = 0; i < 200; ++i) ok += ".a";
  EXPECT_TRUE(l.GetOrCreateEx(VarID_int, ok.c_str(), &v));
}

TEST(VarList, GetOrCreateWithDottedName) {
  CReportCapture rep;
  CVarList l;
  // An older file may hold an item whose name contains a dot: found as is.
  CVar* legacy = new CVar();
  ASSERT_TRUE(legacy->Create(VarID_int, "x.y"));
  // The list takes over the heap item here, which is why the test never deletes it.
  ASSERT_TRUE(l.Add(legacy));
  CVar* v = nullptr;
  ASSERT_TRUE(l.GetOrCreate(VarID_int, "x.y", &v));
  EXPECT_EQ(v, legacy);
  // Otherwise the name is a path, and what is made can be found by it.
  ASSERT_TRUE(l.GetOrCreate(VarID_int, "p.q", &v));
  EXPECT_EQ(l.Find("p.q"), v);
  // FindItemA compares the whole string with the names in this one list and does not split it at
  // dots. The new item is "q" inside "p", so it is reached through Find and not here.
  EXPECT_EQ(l.FindItemA("p.q"), -1);
  rep.Clear();
  EXPECT_FALSE(l.GetOrCreate(VarID_int, "", &v));
  EXPECT_FALSE(l.GetOrCreate(VarID_int, static_cast<const char*>(nullptr), &v));
  EXPECT_FALSE(l.GetOrCreate(VarID_int, "z", nullptr));
  // "p" became a list when "p.q" was created, so asking for it as a string is a mismatch.
  EXPECT_FALSE(l.GetOrCreate(VarID_string, "p", &v));
  EXPECT_EQ(v, l.Find("p"));  // written even on a type mismatch
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetOrCreate error:\r\n - Variable name has zero length",
                                "CVarList::GetOrCreate error:\r\n - NULL handle to variable name",
                                "CVarList::GetOrCreate error:\r\n - ppVar argument is NULL",
                                "CVarList::GetOrCreate error:\r\n - Variable type mismatch"}));
}

TEST(VarList, CreateRefusesTakenNames) {
  CReportCapture rep;
  CVarList l;
  int32_t data = 0;
  ASSERT_TRUE(l.Create(VarID_int, "n"));
  EXPECT_FALSE(l.Create(VarID_int, "n"));
  EXPECT_FALSE(l.AddData(VarID_int, "n", &data));
  // Unnamed items are exempt from the uniqueness rule, so empty and null names may repeat, both
  // for created and for attached data.
  EXPECT_TRUE(l.Create(VarID_int, ""));
  EXPECT_TRUE(l.Create(VarID_int, ""));
  EXPECT_TRUE(l.Create(VarID_int, nullptr));
  EXPECT_TRUE(l.AddData(VarID_int, "", &data));
  EXPECT_TRUE(l.AddData(VarID_int, nullptr, &data));
  // No type is registered for this ID while this test runs, so creation fails and each layer adds
  // its own message, from the factory up to the list.
  EXPECT_FALSE(l.Create(VarID_MapGroup, "g"));
  // "n", three unnamed created items and two unnamed attached ones make 6. The refused calls add
  // nothing.
  EXPECT_EQ(l.GetCount(), 6);
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::Create error\r\n - Name 'n' is already in use",
                                "CVarList::AddData error\n - Name 'n' is already in use",
                                "VARFAC_CreateData error:\r\n - type 'MapGroup' (VarID 50) is not available",
                                "CVar::Create error:\r\n - invalid VarID: 50",
                                "CVarList::Create error\r\n - Could not instanciate MapGroup"}));
}

TEST(VarList, CreateEx) {
  CReportCapture rep;
  CVarList l;
  CVar* v = nullptr;
  ASSERT_TRUE(l.CreateEx(VarID_int, "a.b", &v));
  EXPECT_FALSE(l.CreateEx(VarID_int, "a.b", &v));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::CreateEx error\r\n - Name 'a.b' already in use"}));
  int32_t* data = nullptr;
  // Hands out a pointer to the stored value itself, so writing through it changes what the list
  // returns. The existing list "a" is reused, since just the full path has to be free.
  ASSERT_TRUE(l.CreateDataEx(VarID_int, "a.c", &data));
  *data = 9;
  EXPECT_EQ(l.ValueOr("a.c", 0), 9);
}

TEST(VarList, AddAtBounds) {
  CReportCapture rep;
  CVarList l;
  l.SetValueA("a", int32_t(1));
  CVar* v = new CVar();
  v->Create(VarID_int, "b");
  // Valid positions run from 0 up to and including the count.
  EXPECT_TRUE(l.AddAt(1, v));  // index == count appends
  CVar* w = new CVar();
  w->Create(VarID_int, "c");
  // With two items, 3 is one past the last valid position. A refused item stays with the caller,
  // so the same w can be tried again until position 0 accepts it.
  EXPECT_FALSE(l.AddAt(3, w));
  EXPECT_FALSE(l.AddAt(-1, w));
  EXPECT_TRUE(l.AddAt(0, w));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"c", "a", "b"}));
  // Can live on the stack because both attempts to add it are refused. An accepted item would
  // belong to the list, which deletes what it owns.
  CVar dup;
  dup.Create(VarID_int, "a");
  EXPECT_FALSE(l.AddAt(0, &dup));
  EXPECT_FALSE(l.Add(&dup));
  EXPECT_FALSE(l.Add(nullptr));
  EXPECT_EQ(
      rep.Errors(),
      Msgs({"CVarList::AddAt error\r\n - Index is out of range", "CVarList::AddAt error\r\n - Index is out of range",
            "CVarList::Add error\r\n - Variable name already exists",
            "CVarList::Add error\r\nVariable name 'a' already in use", "CVarList::Add error\r\nNull handle to CVar"}));
}

TEST(VarList, SortMovesOneItem) {
  CReportCapture rep;
  CVarList l;
  for (const char* n : {"a", "b", "c", "d"}) l.Create(VarID_int, n);
  // The item is taken out first and then placed at the target index. Removing "a" leaves b, c, d,
  // and index 3 is then the end.
  ASSERT_TRUE(l.Sort(0, 3));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"b", "c", "d", "a"}));
  ASSERT_TRUE(l.SortTo("a", 1));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_FALSE(l.Sort(4, 0));
  // Both indexes must name an existing item, so 4 is refused here with four items, although AddAt
  // would take the count as a position.
  EXPECT_FALSE(l.Sort(0, 4));
  EXPECT_FALSE(l.SortTo("zz", 0));
  EXPECT_EQ(rep.Errors(),
            Msgs({"CVarList::Sort error:\r\n - Invalid 'From' index", "CVarList::Sort error:\r\n - Invalid 'To' index",
                  "CVarList::SortTo error:\r\n - item not found"}));
}

// Empty payload that lets VarID_MapGroup items be created. The test below relies on such items not
// being copyable.
struct Project {};

TEST(VarList, CopyListSkipsUncopyableItems) {
  ASSERT_TRUE(VARFAC_RegisterType(VarID_MapGroup, nullptr, VarTypeHooksFor<Project>()));
  {
    CReportCapture rep;
    CVarList src, dst;
    src.SetValueA("a", int32_t(1));
    src.Create(VarID_MapGroup, "project");
    src.SetValueA("c", std::string("x"));
    dst.SetValueA("old", 1.0);
    // False means that something was skipped, not that nothing happened: "old" is gone, and "a"
    // and "c" on either side of the failed item are both copied.
    EXPECT_FALSE(dst.CopyList(&src));
    EXPECT_EQ(Names(dst), (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(rep.AllErrors().find("CVarList::CopyList error:\r\n - cannot copy var"), std::string::npos);
  }
  // The block above has already destroyed the lists, so no item of this type is left. The
  // registration must not outlast the test, because CreateRefusesTakenNames expects this type to
  // be unavailable.
  VARFAC_UnregisterType(VarID_MapGroup);
}

TEST(VarList, CopyListFromOwnDescendant) {
  CVarList l;
  l.SetValueA("a.b.c", int32_t(3));
  // Points into the tree under "a", which the copy replaces, so it must not be used after
  // CopyList.
  CVarList* inner = l.FindData<CVarList>("a.b");
  ASSERT_TRUE(l.CopyList(inner));  // the source lives inside what is replaced
  EXPECT_EQ(Names(l), (std::vector<std::string>{"c"}));
  EXPECT_EQ(l.ValueOr("c", 0), 3);
  // Copying a list onto itself succeeds and must not empty it first.
  EXPECT_TRUE(l.CopyList(&l));
  EXPECT_EQ(l.GetCount(), 1);
}

TEST(VarList, AppendList) {
  CReportCapture rep;
  CVarList a, b;
  a.SetValueA("x", int32_t(1));
  b.SetValueA("x", int32_t(2));
  b.SetValueA("y", int32_t(3));
  // A name clash keeps the existing item and makes the result false, but the remaining items are
  // still appended: "x" stays 1 and "y" arrives.
  EXPECT_FALSE(a.AppendList(&b));
  EXPECT_EQ(Names(a), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a.ValueOr("x", 0), 1);
  EXPECT_NE(rep.AllErrors().find("CVarList::AppendList error:\r\n - cannot copy var"), std::string::npos);
  EXPECT_FALSE(a.AppendList(nullptr));
}

TEST(VarList, CopyListExMergesByName) {
  CVarList dst, src;
  dst.SetValueA("keep", int32_t(1));
  dst.SetValueA("sub.a", int32_t(2));
  dst.SetValueA("sub.b", int32_t(3));
  src.SetValueA("sub.b", int32_t(30));
  src.SetValueA("sub.c", int32_t(40));
  src.SetValueA("new", std::string("n"));
  src.Create(VarID_void, "nothing");
  // Items that match by name are updated in place, nested lists are merged the same way, and the
  // rest is appended. So "sub" keeps its "a", changes "b" from 3 to 30 and gains "c".
  ASSERT_TRUE(dst.CopyListEx(&src));
  EXPECT_EQ(Names(dst), (std::vector<std::string>{"keep", "sub", "new", "nothing"}));
  EXPECT_EQ(Names(*dst.FindData<CVarList>("sub")), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dst.ValueOr("sub.b", 0), 30);
  CReportCapture rep;
  CVarList clash;
  // A double under the name of an existing int: merging does not change an item's type, so this
  // fails.
  clash.SetValueA("keep", 1.0);
  EXPECT_FALSE(dst.CopyListEx(&clash));
  EXPECT_NE(rep.AllErrors().find("CVarList::CopyListEx error:\r\n - GetOrCreate error"), std::string::npos);
}

TEST(VarList, CopyListExAppendsUnnamedItems) {
  CVarList dst, src;
  CVarList* entry = nullptr;
  // An item without a name has nothing to be matched by, so the merge adds it as a new item with
  // its contents.
  ASSERT_TRUE(src.CreateData(VarID_varlist, nullptr, &entry));
  entry->SetValueA("Name", std::string("Grid"));
  ASSERT_TRUE(dst.CopyListEx(&src));
  ASSERT_EQ(dst.GetCount(), 1);
  EXPECT_TRUE(dst.At(0)->IsSameAs(src.At(0)));
}

TEST(VarList, UpdateListByPosition) {
  CVarList dst, src;
  dst.SetValueA("one", int32_t(1));
  dst.SetValueA("two", std::string("2"));
  dst.SetValueA("three", 3.0);
  src.SetValueA("uno", std::string("u"));
  src.SetValueA("dos.x", int32_t(7));
  // Pairs items by index and ignores the old names. Each paired item takes the source's name, type
  // and value: int "one" becomes string "uno", and string "two" becomes list "dos". "three" has no
  // partner and stays.
  ASSERT_TRUE(dst.UpdateList(&src));
  EXPECT_EQ(Names(dst), (std::vector<std::string>{"uno", "dos", "three"}));
  EXPECT_EQ(dst.ValueOr("uno", std::string()), "u");
  EXPECT_EQ(dst.ValueOr("dos.x", 0), 7);
  EXPECT_EQ(dst.ValueOr("three", 0.0), 3.0);
  // The full name includes the enclosing list, so this shows that the replaced item's children are
  // linked to their new parent.
  EXPECT_EQ(dst.Find("dos.x")->GetFullName(), "dos.x");
  CVarList empty;
  EXPECT_TRUE(dst.UpdateList(&empty));
  EXPECT_EQ(dst.GetCount(), 3);
}

TEST(VarList, DeletingAListDeletesItsTree) {
  // Declared outside the block so that it outlives the tree and can be checked afterwards.
  std::string attached = "alive";
  {
    CVar root;
    ASSERT_TRUE(root.Create(VarID_varlist, "root"));
    CVarList* l = root.As<CVarList>();
    l->SetValueA("a.b.c", std::string("deep"));
    // Attaches the test's own string without giving it away. Deleting the tree frees "deep" but
    // must leave this one alone.
    ASSERT_TRUE(l->AddData(VarID_string, "att", &attached));
  }  // ASan reports any leak or double free here
  EXPECT_EQ(attached, "alive");
}

TEST(VarList, DeleteAndRemove) {
  CReportCapture rep;
  CVarList l;
  l.SetValueA("a.b", int32_t(1));
  l.SetValueA("a.c", int32_t(2));
  EXPECT_TRUE(l.DeleteItemA("a.b"));
  EXPECT_FALSE(l.ItemExistsA("a.b"));
  EXPECT_TRUE(l.ItemExistsA("a.c"));
  EXPECT_FALSE(l.DeleteItemA("a.zz"));
  // Missing names and indexes out of range just return false. An empty name is the case here that
  // is logged.
  EXPECT_FALSE(l.DeleteItemI(5));
  EXPECT_FALSE(l.RemoveItemI(-1));
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  EXPECT_FALSE(l.DeleteItemA(""));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::DeleteItemA error\r\n - VarTag is zero-length"}));
}

TEST(VarList, TypedAccess) {
  CReportCapture rep;
  CVarList l;
  ASSERT_TRUE(l.SetValueA("Local.UI.Scale", 1.25f));
  float f = 0;
  EXPECT_TRUE(l.GetValueA("Local.UI.Scale", f));
  // 1.25 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(f, 1.25f);
  int32_t i = 5;
  EXPECT_FALSE(l.GetValueA("Local.UI.Missing", i));
  EXPECT_TRUE(rep.Errors().empty());
  // Unlike a missing item, a wrong type is logged. The output variable keeps its old value of 5 in
  // both cases.
  EXPECT_FALSE(l.GetValueA("Local.UI.Scale", i));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::GetItemValueA error:\r\n - type mismatch"}));
  float* pf = nullptr;
  EXPECT_TRUE(l.GetDataA("Local.UI.Scale", VarID_float, &pf));
  // Item 0 is the list "Local", not an int, so the typed request is refused.
  EXPECT_FALSE(l.GetDataI(0, VarID_int, &pf));
  // The output pointer may be null, which turns the call into a mere check that the item is there.
  EXPECT_TRUE(l.GetAnyDataI(0, static_cast<void**>(nullptr)));
  int n = 0;
  for (CVar* v : *l.FindData<CVarList>("Local.UI")) n += v->IsType(VarID_float);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(l.AddValueT("Extra", std::string("e")));
  EXPECT_FALSE(l.AddValueT("Extra", std::string("again")));
}

TEST(VarList, IsSameAs) {
  CVarList a, b;
  a.SetValueA("x", int32_t(1));
  a.SetValueA("y", std::string("s"));
  b.SetValueA("x", int32_t(1));
  b.SetValueA("y", std::string("s"));
  EXPECT_TRUE(a.IsSameAs(&b));
  // Same items, now in the order y, x: order is part of equality.
  b.Sort(0, 1);
  EXPECT_FALSE(a.IsSameAs(&b));
}

TEST(VarList, AssignParent) {
  CReportCapture rep;
  CVarList l;
  CVar other, notList;
  other.Create(VarID_varlist, "o");
  notList.Create(VarID_int, "i");
  // Being a list variable is not enough: the parent must be the variable whose data is this very
  // list, and "o" holds a different one. Null is accepted and logs nothing.
  EXPECT_FALSE(l.AssignParent(&other));
  EXPECT_FALSE(l.AssignParent(&notList));
  EXPECT_TRUE(l.AssignParent(nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::AssignParent error:\r\n - Parent data handle is incorrect",
                                "CVarList::AssignParent error:\r\n - Parent is wrong type ('int')"}));
}

}  // namespace
}  // namespace vorn
