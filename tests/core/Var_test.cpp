// The typed variable: creation, ownership, parents, copies and comparisons.
#include <gtest/gtest.h>

#include <memory>

#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// Type 0 is turned down by Create itself with one message. Type 999 gets as far as the factory,
// which reports first, and Create then adds a message of its own, so the two refusals make three
// messages. The same variable serves both calls because a refused Create leaves it uncreated and
// without the name it was offered.
TEST(Var, CreateRefusals) {
  CReportCapture rep;
  CVar v;
  EXPECT_FALSE(v.Create(0, "x"));
  EXPECT_FALSE(v.IsCreated());
  EXPECT_FALSE(v.Create(999, "name"));
  EXPECT_FALSE(v.IsCreated());
  EXPECT_EQ(v.GetName(), "");
  EXPECT_EQ(rep.Errors(),
            Msgs({"CVar::Create error:\r\n VTID is invalid", "VARFAC_CreateData error:\r\n - invalid VarID: 999",
                  "CVar::Create error:\r\n - invalid VarID: 999"}));
}

TEST(Var, CreatingTwiceKeepsTheFirst) {
  CReportCapture rep;
  CVar v;
  ASSERT_TRUE(v.Create(VarID_int, "count"));
  v.Set<int32_t>(5);
  // Taken before the refused call, so the comparison below would show data that had been freed and
  // made anew even if the value were the same.
  void* data = v.GetDataPtr();
  EXPECT_FALSE(v.Create(VarID_float, "other"));
  // The message joins the type now asked for, float, with the name already held, count; the
  // refused name "other" does not appear.
  EXPECT_EQ(rep.Errors(), Msgs({"CVar::Create error\r\nvariable already created (as float : count)"}));
  EXPECT_EQ(v.GetDataPtr(), data);
  EXPECT_TRUE(v.OwnsData());
  EXPECT_EQ(v.GetName(), "count");
  EXPECT_EQ(*v.As<int32_t>(), 5);
}

TEST(Var, DotsInNamesAreReportedAndKept) {
  CReportCapture rep;
  CVar a, b;
  EXPECT_TRUE(a.Create(VarID_int, "a.b"));
  // One report is made for each dot: "a.b" gives one message and "a.b.c" gives two with the same
  // text, three in all. The name is still taken as it stands.
  EXPECT_EQ(rep.Errors().size(), 1u);
  EXPECT_TRUE(b.Create(VarID_int, "a.b.c"));
  EXPECT_EQ(rep.Errors(), Msgs({"CVar::Create error\r\n - Variable name 'a.b' contains illegal character '.'",
                                "CVar::Create error\r\n - Variable name 'a.b.c' contains illegal character '.'",
                                "CVar::Create error\r\n - Variable name 'a.b.c' contains illegal character '.'"}));
  EXPECT_EQ(b.GetName(), "a.b.c");
}

// A name given by its bytes, and a name that is a piece of the variable's
// own old name (left by Rename before the variable was created).
TEST(Var, CreateNamedTakesTheBytesGiven) {
  CVar a;
  // The view covers the first 6 bytes of "height map" and no zero byte follows them, so a name
  // read up to the terminator would come out as "height map".
  ASSERT_TRUE(a.CreateNamed(VarID_int, std::string_view("height map", 6)));
  EXPECT_EQ(a.GetName(), "height");
  CVar b;
  b.Rename("Local.Height");
  // Skipping the 6 characters of "Local." leaves a pointer into the name string that Create is
  // about to replace. The bytes have to be taken before the old name is cleared or overwritten.
  ASSERT_TRUE(b.Create(VarID_int, b.GetName().c_str() + 6));
  EXPECT_EQ(b.GetName(), "Height");
}

TEST(Var, AttachedDataIsNotFreed) {
  std::string* owned = new std::string("kept");
  {
    CVar v;
    ASSERT_TRUE(v.Create(VarID_string, "s", owned));
    // Data handed to Create is used in place and stays the caller's, which is why the test deletes
    // the string itself after the variable has gone.
    EXPECT_FALSE(v.OwnsData());
    EXPECT_EQ(*v.As<std::string>(), "kept");
  }
  EXPECT_EQ(*owned, "kept");  // still alive (ASan would catch a free)
  delete owned;
}

TEST(Var, VoidHasNoData) {
  CReportCapture rep;
  CVar v, w;
  ASSERT_TRUE(v.Create(VarID_void, "nothing"));
  void* p = &p;
  EXPECT_FALSE(v.GetData(&p));
  // The copy gives w, not yet created, both the void type and the name "nothing". With no data to
  // compare, the name decides: the two are the same until w is renamed.
  EXPECT_TRUE(v.CopyTo(&w));
  EXPECT_TRUE(w.IsType(VarID_void));
  EXPECT_TRUE(v.IsSameAs(&w));
  w.Rename("other");
  EXPECT_FALSE(v.IsSameAs(&w));
  EXPECT_TRUE(rep.Errors().empty());
}

TEST(Var, IndexAndFullName) {
  CVarList settings;  // a list not held by a variable contributes no name
  CVar* view = nullptr;
  // The path makes the lists Local and UI on the way to the int, and the full name is put together
  // from the parents.
  ASSERT_TRUE(settings.GetOrCreateEx(VarID_int, "Local.UI.View", &view));
  EXPECT_EQ(view->GetFullName(), "Local.UI.View");
  EXPECT_EQ(view->GetIndex(), 0);
  CVarList* ui = settings.FindData<CVarList>("Local.UI");
  ASSERT_NE(ui, nullptr);
  ui->SetValueA("Zoom", int32_t(2));
  EXPECT_EQ(settings.Find("Local.UI.Zoom")->GetIndex(), 1);
  // Removing by index takes the item out of the list without deleting it. The pointer stays valid,
  // the item loses its index and its parents' names, and the test has to delete it.
  ASSERT_TRUE(ui->RemoveItemI(0));
  EXPECT_EQ(view->GetIndex(), -1);
  EXPECT_EQ(view->GetFullName(), "View");
  delete view;
}

TEST(Var, CopyToSelfChangesNothing) {
  CReportCapture rep;
  CVar v;
  ASSERT_TRUE(v.Create(VarID_varlist, "tree"));
  v.As<CVarList>()->SetValueA("a.b", std::string("x"));
  // Source and target are one object here, so a copy that began by clearing its target would
  // destroy the tree it was about to read.
  EXPECT_TRUE(v.CopyTo(&v));
  EXPECT_EQ(v.As<CVarList>()->ValueOr("a.b", std::string()), "x");
  CVar* same = &v;
  // Through a handle that is not null the copy goes into the variable it points at, here the
  // source again, and the handle must not be changed.
  EXPECT_TRUE(v.CopyTo(&same));
  EXPECT_EQ(same, &v);
  EXPECT_TRUE(rep.Errors().empty());
}

TEST(Var, DeepCopyOfList) {
  CVar src, dst;
  ASSERT_TRUE(src.Create(VarID_varlist, "root"));
  src.As<CVarList>()->SetValueA("a.b.c", 1.5);
  // The target starts with another type and another name, so the copy has to replace both as well
  // as the data.
  ASSERT_TRUE(dst.Create(VarID_int, "old"));
  ASSERT_TRUE(src.CopyTo(&dst));
  EXPECT_EQ(dst.GetName(), "root");
  EXPECT_TRUE(dst.IsSameAs(&src));
  // Changing the source after the copy shows that no nested item is shared: the source now holds
  // 2.5 and the copy still gives 1.5.
  src.As<CVarList>()->SetValueA("a.b.c", 2.5);
  EXPECT_EQ(dst.As<CVarList>()->ValueOr("a.b.c", 0.0), 1.5);
  // The copy's items name the copy as their parent.
  EXPECT_EQ(dst.As<CVarList>()->Find("a.b.c")->GetFullName(), "root.a.b.c");
}

TEST(Var, CopyToNewVariable) {
  CReportCapture rep;
  CVar src;
  ASSERT_TRUE(src.Create(VarID_double, "d"));
  src.Set(2.0);
  // A null handle asks CopyTo to make the target variable itself; the caller then owns it and
  // deletes it.
  CVar* made = nullptr;
  ASSERT_TRUE(src.CopyTo(&made));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*made->As<double>(), 2.0);
  delete made;
  // The cast picks the overload that takes a variable. A bare nullptr would fit the handle
  // overload equally well and would not compile.
  EXPECT_FALSE(src.CopyTo(static_cast<CVar*>(nullptr)));
  EXPECT_EQ(rep.Errors(), Msgs({"CVar::CopyTo error\r\n - null var handle"}));
}

// Gives the MapGroup id something to create in the next test; the test needs no members in it.
struct Project {};

TEST(Var, CopyOfUncopyableTypeFails) {
  // No name is passed, yet the messages below say 'MapGroup': the id keeps the name it already
  // has.
  ASSERT_TRUE(VARFAC_RegisterType(VarID_MapGroup, nullptr, VarTypeHooksFor<Project>()));
  {
    // The block ends the life of the variables before the type is unregistered, because their data
    // is deleted through the registered row.
    CReportCapture rep;
    CVar g, target;
    ASSERT_TRUE(g.Create(VarID_MapGroup, "project"));
    EXPECT_FALSE(g.CopyTo(&target));
    EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_CopyValues error\r\n - type 'MapGroup' cannot be copied",
                                  "CVar::CopyTo error\r\n - cannot copy data"}));
    // The target stays created with its fresh data.
    EXPECT_TRUE(target.IsType(VarID_MapGroup));
    // The handle form fails differently from the one above: a target passed in stays created, but
    // a variable that CopyTo would have made is not handed out and the handle stays null.
    CVar* made = nullptr;
    EXPECT_FALSE(g.CopyTo(&made));
    EXPECT_EQ(made, nullptr);
  }
  VARFAC_UnregisterType(VarID_MapGroup);
}

TEST(Var, ValuesAndTypeChecks) {
  CReportCapture rep;
  CVar v;
  ASSERT_TRUE(v.Create(VarID_string, "s"));
  EXPECT_TRUE(v.Set(std::string("abc")));
  std::string out;
  EXPECT_TRUE(v.Get(out));
  EXPECT_EQ(out, "abc");
  int32_t i = 0;
  // Nothing is converted: a string variable refuses an int32_t whether the type comes from the
  // template or from an id. Get reports under the name GetValue2, the call that makes the check.
  // Each of the four refused calls adds one message, in call order.
  EXPECT_FALSE(v.Get(i));
  EXPECT_FALSE(v.SetValue2(VarID_int, &i));
  EXPECT_FALSE(v.GetValue(nullptr));
  EXPECT_FALSE(v.SetValue(nullptr));
  EXPECT_EQ(
      rep.Errors(),
      Msgs({"CVar::GetValue2 error:\r\n - incorrect data type", "CVar::SetValue2 error:\r\n - incorrect data type",
            "CVar::GetValue error:\r\n - NULL data handle", "CVar::SetValue error:\r\n - NULL data handle"}));
}

TEST(Var, ReInitKeepsNameAndDropsParentForNonLists) {
  CVarList list;
  CVar* item = nullptr;
  ASSERT_TRUE(list.GetOrCreateEx(VarID_int, "a.b", &item));
  CVar* owner = nullptr;
  EXPECT_TRUE(item->GetParent(&owner));
  // The item keeps the name "b" through the change of type but loses its link to the list "a", so
  // the parent found just before can no longer be asked for.
  ASSERT_TRUE(item->ReInit(VarID_string));
  EXPECT_EQ(item->GetName(), "b");
  EXPECT_TRUE(item->IsType(VarID_string));
  EXPECT_FALSE(item->GetParent(&owner));
  CReportCapture rep;
  // A ReInit that fails does not bring the old string back: the variable ends up uncreated, with
  // no data.
  EXPECT_FALSE(item->ReInit(999));
  EXPECT_FALSE(item->IsCreated());
  EXPECT_EQ(item->GetDataPtr(), nullptr);
}

TEST(Var, AttachedListOutlivesItsVariable) {
  CVarList shared;
  shared.SetValueA("x", int32_t(1));
  {
    CVar holder;
    ASSERT_TRUE(holder.Create(VarID_varlist, "holder", &shared));
    // Attaching a list makes the variable its owner in the sense of parent, which gives the items
    // their "holder." prefix. The memory stays with the local list, which outlives the block.
    EXPECT_EQ(shared.GetOwner(), &holder);
    shared.SetValueA("y", int32_t(2));
    EXPECT_EQ(shared.Find("y")->GetFullName(), "holder.y");
  }
  // No pointer to the dead holder is left behind.
  EXPECT_EQ(shared.GetOwner(), nullptr);
  EXPECT_EQ(shared.Find("y")->GetFullName(), "y");
}

// A list handed out by reference (a script function's result bound to a
// project's own list) may be deleted before the variable holding it: letting
// go of it must not read it.
TEST(Var, ABorrowedListMayDieBeforeItsVariable) {
  CVar owner;
  ASSERT_TRUE(owner.Create(VarID_varlist, "owner"));
  auto* list = owner.As<CVarList>();
  ASSERT_NE(list, nullptr);
  list->SetValueA("x", int32_t(1));
  CVar holder;
  ASSERT_TRUE(holder.Create(VarID_varlist, "holder"));
  auto first = std::make_unique<CVarList>(), second = std::make_unique<CVarList>();
  // The second argument frees the data held so far, here the list that Create made; the third says
  // whether the variable owns the new data. Unlike a list passed to Create, a list bound this way
  // without ownership does not get the variable as its owner.
  ASSERT_TRUE(holder.SetDataPtr(first.get(), true, false));
  EXPECT_EQ(first->GetOwner(), nullptr);
  first.reset();
  // Rebound with the old data freed, then without: neither touches the
  // dead list.
  ASSERT_TRUE(holder.SetDataPtr(second.get(), true, false));
  second.reset();
  // This list already belongs to another variable. Letting go of it must not clear an owner that
  // is not the holder, or its items would lose the "owner." prefix checked below.
  ASSERT_TRUE(holder.SetDataPtr(list, false, false));
  holder.Reset();
  // The owner's own list kept its owner and its items' parent.
  EXPECT_EQ(list->GetOwner(), &owner);
  EXPECT_EQ(list->Find("x")->GetFullName(), "owner.x");
}

// A variable referring to a list it does not own, and the list: whichever
// goes first, the other is left sound. A list that goes first leaves the
// variable without data, and a read of it fails with a report.
TEST(Var, AReferenceToAListSurvivesWhicheverGoesFirst) {
  // The ways in which the tie between the list and its two variables can end; each case of the
  // switch plays one of them.
  enum class EFirst { kList, kVariable, kRebound, kOwned, kDropped };
  struct SCase {
    const char* name;
    EFirst first;
  };
  const SCase cases[] = {
      {"the list goes first", EFirst::kList},
      {"the variable goes first", EFirst::kVariable},
      {"the variable refers to another list", EFirst::kRebound},
      {"the variable takes a list of its own", EFirst::kOwned},
      {"the list's owner drops the references", EFirst::kDropped},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CReportCapture rep;
    auto list = std::make_unique<CVarList>();
    auto other = std::make_unique<CVarList>();
    auto ref = std::make_unique<CVar>();
    auto attached = std::make_unique<CVar>();  // made the list's owner
    ASSERT_TRUE(ref->Create(VarID_varlist, "ref"));
    ASSERT_TRUE(ref->SetDataPtr(list.get(), true, false));
    ASSERT_TRUE(attached->Create(VarID_varlist, "attached", list.get()));
    list->SetValueA("x", int32_t(7));
    // Both variables are counted, the one bound by SetDataPtr and the one given the list in
    // Create. The name prefix comes from the second, since that is the one that became the owner.
    EXPECT_EQ(list->CountReferences(), 2);
    EXPECT_EQ(list->Find("x")->GetFullName(), "attached.x");
    switch (c.first) {
      case EFirst::kList: list.reset(); break;
      case EFirst::kVariable:
        ref.reset();
        attached.reset();
        EXPECT_EQ(list->CountReferences(), 0);
        EXPECT_EQ(list->Find("x")->GetFullName(), "x");
        list.reset();
        break;
      case EFirst::kRebound:
        // Freeing of the old data is asked for, but ref does not own the list, so the list lives
        // on and is deleted by the reset below. Both variables must have left it by then.
        ASSERT_TRUE(ref->SetDataPtr(other.get(), true, false));
        ASSERT_TRUE(attached->SetDataPtr(other.get(), false, false));
        EXPECT_EQ(list->CountReferences(), 0);
        list.reset();
        EXPECT_EQ(ref->As<CVarList>(), other.get());
        EXPECT_FALSE(ref->LostReferent());
        EXPECT_EQ(other->CountReferences(), 2);
        other.reset();
        break;
      case EFirst::kOwned: {
        void* own = nullptr;
        ASSERT_TRUE(VARFAC_CreateData(VarID_varlist, &own));
        // The factory made this list and ref takes it over with the third argument, so it is freed
        // together with ref. One reference to the first list is left, that of the attached
        // variable.
        ASSERT_TRUE(ref->SetDataPtr(own, false, true));
        EXPECT_EQ(list->CountReferences(), 1);
        list.reset();
        EXPECT_NE(ref->As<CVarList>(), nullptr);
        EXPECT_FALSE(ref->LostReferent());
        break;
      }
      case EFirst::kDropped:
        list->DropReferences();
        EXPECT_EQ(list->CountReferences(), 0);
        // The list and its items no longer point at the variables.
        EXPECT_EQ(list->GetOwner(), nullptr);
        EXPECT_EQ(list->Find("x")->GetFullName(), "x");
        attached.reset();
        ref.reset();
        EXPECT_EQ(list->Find("x")->GetFullName(), "x");
        break;
    }
    // In these two cases a list died while both variables still pointed at it. In the others the
    // tie was ended in good order and nothing may have been reported.
    if (ref && (c.first == EFirst::kList || c.first == EFirst::kRebound)) {
      EXPECT_EQ(ref->GetDataPtr(), nullptr);
      EXPECT_TRUE(ref->LostReferent());
      EXPECT_TRUE(attached->LostReferent());
      CVarList copy;
      // The read has to fail on the missing data and name the variable in its message, without
      // touching the memory of the deleted list.
      EXPECT_FALSE(ref->GetValue(&copy));
      EXPECT_EQ(rep.Errors(),
                Msgs({"CVar::GetValue error:\r\n - the list that 'ref' referred to was deleted by its owner"}));
      // Given a list again, it is an ordinary reference.
      CVarList again;
      ASSERT_TRUE(ref->SetDataPtr(&again, true, false));
      EXPECT_FALSE(ref->LostReferent());
      EXPECT_EQ(again.CountReferences(), 1);
      // The dying variable has to take itself off the list's count; otherwise the list, destroyed
      // after it, would still hold a pointer to it.
      ref.reset();
      EXPECT_EQ(again.CountReferences(), 0);
    } else {
      EXPECT_TRUE(rep.Errors().empty());
    }
  }
}

}  // namespace
}  // namespace vorn
