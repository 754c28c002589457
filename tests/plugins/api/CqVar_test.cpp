/*
 * Exercises the wrapper classes a plug-in uses for host variables, with an in-memory host behind
 * them so that a test can look at both sides of a call. The ClientTest fixture binds the global
 * g_ExtAPI before a test body runs, and V() turns a handle back into the FakeVar it stands for.
 * The value tests are mostly tables of inputs and expected answers, with null, out-of-range and
 * empty-wrapper cases among them. The ownership tests compare host.TempCount() and FakeVar::Live()
 * before and after an action to see which variables it left behind.
 */
#include "plugins/api/CqVar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"

namespace vorn::test {

using CqStrTest = ClientTest;

// Append returns the text as it stands after the call, so a row checks both that pointer's text
// and a later GetText.
TEST_F(CqStrTest, AppendCases) {
  const struct {
    const char* start;
    const char* appended;
    const char* result;
  } cases[] = {
      {"Quenta", nullptr, "Quenta"},  // null: unchanged
      {"", "tail", "tail"},
      {"HF", "", "HF"},
      {"calc.", "HF.Inflate", "calc.HF.Inflate"},
  };
  for (const auto& c : cases) {
    CqStr s;
    ASSERT_TRUE(s.SetText(c.start));
    EXPECT_STREQ(s.Append(c.appended), c.result) << c.start;
    EXPECT_STREQ(s.GetText(), c.result);
  }
  // A default-constructed CqStr already holds an empty string variable, so a character can be
  // appended without calling SetText first.
  CqStr s;
  EXPECT_STREQ(s.AppendChar('x'), "x");
  EXPECT_EQ(s.GetLength(), 1u);
}

TEST_F(CqStrTest, GetAtAndFindCases) {
  CqStr s;
  ASSERT_TRUE(s.SetText("while x do"));
  // The text has 10 characters, at positions 0 to 9. Position 9 is the last 'o', while -1, 10 and
  // 1000 lie outside and give 0.
  const struct {
    ptrdiff_t pos;
    char c;
  } at[] = {{-1, 0}, {0, 'w'}, {9, 'o'}, {10, 0}, {1000, 0}};
  for (const auto& c : at) EXPECT_EQ(s.GetAt(c.pos), c.c) << c.pos;

  // A match must fit between start and the end of the text. "do" sits at 8, so start 8 finds it,
  // but start 9 leaves one character and gives -1. A negative start is refused even though "x"
  // occurs at 6, and empty or null text counts as not found.
  const struct {
    const char* text;
    ptrdiff_t start;
    ptrdiff_t found;
  } finds[] = {
      {"while", 0, 0}, {"do", 0, 8},  {"do", 8, 8},  {"do", 9, -1}, {"dog", 0, -1},  // would run past the end
      {"o", 9, 9},     {"x", -1, -1}, {"x", 10, -1}, {"", 0, -1},   {nullptr, 0, -1}, {"while x do and more", 0, -1},
  };
  for (const auto& f : finds) EXPECT_EQ(s.Find(f.text, f.start), f.found) << (f.text ? f.text : "null") << f.start;
}

TEST_F(CqStrTest, CompareCases) {
  CqStr s;
  ASSERT_TRUE(s.SetText("Heightfield"));
  // Results are exactly -1, 0 or 1. 'H' (72) sorts before 'h' (104), which gives -1 for the second
  // row. Against "HEIGHTFIELD!" the exact result is 1 because 'e' is above 'E', but without case
  // the shorter text comes first. Byte 0xC3 is 195 unsigned; read as signed it would be -61 and
  // reverse the result.
  const struct {
    const char* other;
    int exact, noCase;
  } cases[] = {
      {"Heightfield", 0, 0}, {"heightfield", -1, 0}, {"HEIGHTFIELD!", 1, -1},
      {"Height", 1, 1},      {"\xC3\xA9", -1, -1},  // bytes compare unsigned
      {nullptr, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.Compare(c.other), c.exact) << (c.other ? c.other : "null");
    EXPECT_EQ(s.CompareNoCase(c.other), c.noCase) << (c.other ? c.other : "null");
  }
}

TEST_F(CqStrTest, EmptyWrapperAnswersWithoutTheHost) {
  CqStr s;
  // Delete takes away the variable made by the constructor, which leaves a wrapper with a null
  // handle.
  ASSERT_TRUE(s.Delete());
  // stubCalls counts only entries that have no fake, so an equal count at the end shows that no
  // such entry was reached.
  const int stubCalls = host.stubCalls;
  EXPECT_EQ(s.GetText(), nullptr);
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_EQ(s.Compare("a"), -1);
  EXPECT_EQ(s.CompareNoCase("a"), -1);
  EXPECT_EQ(s.GetAt(0), 0);
  EXPECT_EQ(s.Append("a"), nullptr);
  EXPECT_EQ(s.Find("a"), -1);
  // An empty wrapper reports type 0, so it matches 0 and no real type.
  EXPECT_TRUE(s.IsType(0));
  EXPECT_FALSE(s.IsType(QEV_TYPE_STRING));
  EXPECT_EQ(host.stubCalls, stubCalls);
  EXPECT_TRUE(host.reports.empty());
}

using CqListTest = ClientTest;

TEST_F(CqListTest, SetAndGetCases) {
  CqList list;
  const int32_t seven = 7;
  const float half = 0.5f;
  ASSERT_TRUE(list.SetValueA("Seed", QEV_TYPE_INT, &seven));  // created with its type
  EXPECT_EQ(list.nItems(), 1);
  EXPECT_EQ(V(list.GetItemA("Seed"))->type, QEV_TYPE_INT);
  EXPECT_STREQ(list.GetItemName(0), "Seed");

  // Setting by name can create an item, but an index carries no name to create one with, so index
  // 3 in a list of one item fails.
  EXPECT_FALSE(list.SetValueI(3, QEV_TYPE_INT, &seven));  // missing index: nothing created
  EXPECT_EQ(list.nItems(), 1);
  EXPECT_FALSE(list.SetValueA("Seed", QEV_TYPE_FLOAT, &half));  // another type is refused
  EXPECT_EQ(list.nItems(), 1);

  int32_t read = 0;
  EXPECT_TRUE(list.GetValue("Seed", QEV_TYPE_INT, &read));
  EXPECT_EQ(read, 7);
  // Clearing the target first makes sure the 7 below comes from the lookup by index and is not
  // left over from the one by name.
  read = 0;
  EXPECT_TRUE(list.GetValue(0, QEV_TYPE_INT, &read));
  EXPECT_EQ(read, 7);
  EXPECT_FALSE(list.GetValueA("Missing", QEV_TYPE_INT, &read));
}

TEST_F(CqListTest, GetOrCreateItemCases) {
  CqList list;
  QevHVar scale = list.CreateItem(QEV_TYPE_FLOAT, "Scale");
  ASSERT_NE(scale, nullptr);
  // An existing item of the right type is handed back as the same handle; the count of 1 below
  // confirms that nothing was added.
  EXPECT_EQ(list.GetOrCreateItem(QEV_TYPE_FLOAT, "Scale"), scale);
  EXPECT_EQ(list.GetOrCreateItem(QEV_TYPE_INT, "Scale"), nullptr);  // another type
  EXPECT_EQ(list.nItems(), 1);
  EXPECT_EQ(V(scale)->type, QEV_TYPE_FLOAT);
  QevHVar created = list.GetOrCreateItem(QEV_TYPE_BOOL, "Wrap");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(V(created)->type, QEV_TYPE_BOOL);
  EXPECT_EQ(list.nItems(), 2);
  EXPECT_TRUE(list.DelItemI(0));
  EXPECT_TRUE(list.DelAll());
  EXPECT_EQ(list.nItems(), 0);
}

using CqMapTest = ClientTest;

TEST_F(CqMapTest, PixelCountOfTheLargestMapNeedsSixtyFourBits) {
  CqMap map;
  ASSERT_TRUE(map.Init(65536, 65536, 20, 10.0f, false));
  // 65536 * 65536 is 2^32, one more than an unsigned 32-bit integer can hold, so the factors have
  // to be widened before they are multiplied.
  EXPECT_EQ(map.GetPixelCount(), 4294967296LL);
  EXPECT_EQ(map.GetHorizScale(), 10.0f);
  map.Delete();
  EXPECT_EQ(map.GetPixelCount(), 0);
  // The fake map_GetHorizScale answers 0 for a null handle, so the 1 has to come from the wrapper
  // itself.
  EXPECT_EQ(map.GetHorizScale(), 1.0f);  // empty wrapper
}

using CqBufferTest = ClientTest;

TEST_F(CqBufferTest, ItemPointerCases) {
  CqBuffer buffer;
  EXPECT_EQ(buffer.GetItemPtr(0), nullptr);  // no block yet
  ASSERT_TRUE(buffer.Init(4, 12));
  auto* base = static_cast<unsigned char*>(buffer.GetPtr());
  const struct {
    int32_t index;
    // Four items of 12 bytes make 48 bytes. Item 3 starts at 3 * 12 = 36, and index 4 would start
    // at 48, just past the block, so it gives null.
    void* ptr;
  } cases[] = {{-1, nullptr}, {0, base}, {3, base + 36}, {4, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(buffer.GetItemPtr(c.index), c.ptr) << c.index;
  EXPECT_EQ(buffer.GetMemSize(), 48);
}

// Each row runs an action and says how the plug-in's temporaries and the
// host's live variables stand afterwards, against the count before.
using Ownership = ClientTest;

TEST_F(Ownership, WhoDeletesWhat) {
  // HF and the lists above it are made before the first row, so they are part of the count each
  // row starts from.
  FakeVar* hf = host.AddProjectMap("HF", 64, 64);
  const struct {
    const char* what;
    std::function<void()> action;
    int tempDelta, liveDelta;
  } rows[] = {
      {"a default CqMap destroyed deletes its variable", [] { CqMap map; }, 0, 0},
      {"a CqMap attached to HF leaves HF alone",
       [&] {
         CqMap map;
         EXPECT_TRUE(map.Attach(hf));
         EXPECT_FALSE(map.IsOwned());
       },
       0, 0},
      {"Attach(null) after Create deletes the owned variable",
       [] {
         CqVar v;
         ASSERT_TRUE(v.Create(QEV_TYPE_INT));
         // Attach reports failure for null and still lets go of an owned variable; the next row
         // shows that a handle merely attached survives the same call.
         EXPECT_FALSE(v.Attach(nullptr));
         EXPECT_EQ(v.GetHandle(), nullptr);
       },
       0, 0},
      {"Attach(null) keeps an attached handle",
       [&] {
         CqVar v;
         ASSERT_TRUE(v.Attach(hf));
         EXPECT_FALSE(v.Attach(nullptr));
         EXPECT_EQ(v.GetHandle(), hf);
       },
       0, 0},
      {"Detach leaves the variable to the caller",
       [] {
         CqStr s;
         // The handle is dropped on purpose: the variable stays among the host's temporaries,
         // which accounts for both deltas being 1.
         EXPECT_NE(s.Detach(), nullptr);
       },
       1, 1},
      {"Create again deletes the first variable",
       [] {
         CqVar v;
         ASSERT_TRUE(v.Create(QEV_TYPE_INT));
         ASSERT_TRUE(v.Create(QEV_TYPE_FLOAT));
       },
       0, 0},
      {"a named Create makes a shared variable that goes with the wrapper",
       [] {
         CqVar v;
         ASSERT_TRUE(v.Create(QEV_TYPE_INT, "Pomerane.Seed"));
         EXPECT_TRUE(v.IsOwned());
       },
       0, 1},  // the list "Pomerane" made on the way stays
      {"Delete of an attached handle deletes the host's variable",
       [&] {
         CqVar v;
         ASSERT_TRUE(v.Attach(g_ExtAPI.var_CreateTemp(QEV_TYPE_INT)));
         // Delete acts on the handle whether or not the wrapper owns it, unlike the destructor,
         // which leaves an attached variable alone.
         EXPECT_TRUE(v.Delete());
         EXPECT_EQ(v.GetHandle(), nullptr);
       },
       0, 0},
      {"attaching the owned handle again keeps it owned and alive",
       [] {
         CqStr s;
         ASSERT_TRUE(s.SetText("kept"));
         // Attaching normally gives up the owned variable first. Doing that for the same handle
         // would delete the very variable being attached.
         EXPECT_TRUE(s.Attach(s.GetHandle()));
         EXPECT_TRUE(s.IsOwned());
         EXPECT_STREQ(s.GetText(), "kept");
       },
       0, 0},
      {"a CqFunc deletes its argument list and result, never the function",
       [&] {
         host.AddFunction("calc.HF.ScaleMap", QEV_TYPE_BOOL, {{QEV_TYPE_HVAR, "hMap"}, {QEV_TYPE_FLOAT, "Scale"}},
                          [](FakeVar*, FakeVar*) { return true; });
         CqFunc f;
         ASSERT_TRUE(f.GetFunc("calc.HF.ScaleMap"));
         EXPECT_EQ(f.GetArgs().nItems(), 2);
       },
       0, 2},  // the registered function and its own result stay
  };
  for (const auto& r : rows) {
    // Both counts are taken again for each row because some rows leave variables behind, such as
    // the one from Detach.
    const size_t temps = host.TempCount();
    const int live = FakeVar::Live();
    r.action();
    // The subtraction is unsigned and wraps when the count falls; the cast to int turns that back
    // into a negative delta.
    EXPECT_EQ(static_cast<int>(host.TempCount() - temps), r.tempDelta) << r.what;
    EXPECT_EQ(FakeVar::Live() - live, r.liveDelta) << r.what;
  }
  EXPECT_EQ(host.Shared().Item("project")->Item("maps")->Item("HF"), hf);
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(Ownership, CqFuncAttachOfANonFunctionLeavesItUntouched) {
  CqStr text;
  ASSERT_TRUE(text.SetText("not a function"));
  CqFunc f;
  EXPECT_FALSE(f.Attach(text.GetHandle()));
  EXPECT_EQ(f.GetHandle(), nullptr);
  EXPECT_STREQ(text.GetText(), "not a function");
  EXPECT_EQ(V(text.GetHandle())->type, QEV_TYPE_STRING);
  EXPECT_FALSE(f.GetFunc("no.such.Function"));
}

TEST_F(Ownership, FailedCreateLeavesTheWrapperEmpty) {
  CqVar v;
  ASSERT_TRUE(v.Create(QEV_TYPE_INT));
  const size_t temps = host.TempCount();
  // The old variable goes even though the new one cannot be made, so the count drops by one and no
  // stale handle remains.
  EXPECT_FALSE(v.Create(0));  // the host refuses type 0
  EXPECT_EQ(v.GetHandle(), nullptr);
  EXPECT_FALSE(v.IsOwned());
  EXPECT_EQ(host.TempCount(), temps - 1);
}

using CqFuncTest = ClientTest;

TEST_F(CqFuncTest, CallByNameWithTheOwnArgumentsAndResult) {
  FakeVar* func = host.AddFunction(
      "calc.HF.ScaleMap", QEV_TYPE_INT, {{QEV_TYPE_INT, "A"}, {QEV_TYPE_INT, "B"}}, [](FakeVar* rval, FakeVar* args) {
        // The body reads its arguments by position, so it relies on the list keeping the
        // prototype's order: A at 0, B at 1.
        const int32_t sum = args->items[0]->Get<int32_t>() + args->items[1]->Get<int32_t>();
        std::memcpy(rval->value, &sum, sizeof sum);
        return true;
      });
  CqFunc f;
  ASSERT_TRUE(f.GetFunc("calc.HF.ScaleMap"));
  const int32_t a = 40, b = 2;
  ASSERT_TRUE(f.SetArg(0, QEV_TYPE_INT, &a));
  ASSERT_TRUE(f.GetArgs().SetValueA("B", QEV_TYPE_INT, &b));
  // The prototype has two arguments, at 0 and 1, so index 2 is refused.
  EXPECT_FALSE(f.SetArg(2, QEV_TYPE_INT, &a));
  // Called without an argument list, Execute uses the wrapper's own list and its own result
  // variable. The result therefore differs from the function's ownResult, and 40 + 2 arrives in
  // GetResult().
  QevHVar result = f.Execute(nullptr);
  ASSERT_EQ(result, f.GetResult().GetHandle());
  EXPECT_NE(result, func->ownResult.get());
  int32_t sum = 0;
  EXPECT_TRUE(f.GetResult().GetValueEx(QEV_TYPE_INT, &sum));
  EXPECT_EQ(sum, 42);

  QevHVar stored = nullptr;
  // The form with an output pointer hands back the wrapper's result handle too, so a second call
  // reuses the same variable.
  EXPECT_TRUE(f.Execute(nullptr, &stored));
  EXPECT_EQ(stored, result);
  CqFunc empty;
  EXPECT_EQ(empty.Execute(nullptr), nullptr);
}

}  // namespace vorn::test
