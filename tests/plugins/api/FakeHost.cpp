/*
 * Implements an in-memory host that the API tests bind to in place of the application. CFakeHost
 * keeps a map from dotted names to function pointers: the constructor fills it with counting
 * stubs, then replaces the entries that have a working fake. Variables are FakeVar nodes in trees,
 * with shared variables under one root, temporaries under another, and functions in a map of their
 * own. The fakes are plain functions without captures, so they reach the host through g_host,
 * which allows one live host at a time. ClientTest ties this together by capturing message boxes
 * and binding g_ExtAPI to the host's Lookup.
 */
#include "FakeHost.h"

#include <cstring>

#include "plugins/api/PluginMsgBox.h"

namespace vorn::test {

namespace {

// Counts every FakeVar in existence, whichever tree or map holds it, including the result variable
// inside each function.
int g_live = 0;
CFakeHost* g_host = nullptr;

// Gives 0 for types without a plain value, such as strings and lists, which makes CopyPlain and
// StorePlain refuse them. A size added here must fit into FakeVar::value, because the copies rely
// on it without a further check.
size_t ValueSize(int32_t type) {
  switch (type) {
    case QEV_TYPE_BOOL: return 1;
    case QEV_TYPE_COLOUR: return 3;
    case QEV_TYPE_INT:
    case QEV_TYPE_FLOAT: return 4;
    case QEV_TYPE_INT64:
    case QEV_TYPE_DOUBLE:
    case 20:  // voidptr
    case QEV_TYPE_HVAR: return 8;
    default: return 0;
  }
}

bool IsList(FakeVar* v) { return v && v->type == QEV_TYPE_VARLIST; }

// Walks a dotted path, creating the lists along it when asked.
FakeVar* Walk(FakeVar* list, const std::string& path, bool createLists, std::string* last) {
  // For "project.maps.HF" the loop steps into "project" and "maps", returns the "maps" list and
  // leaves "HF" in last. Without a dot it returns the starting list and the whole path.
  size_t start = 0;
  for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1) {
    const std::string part = path.substr(start, dot - start);
    FakeVar* next = list->Item(part);
    if (!next && createLists) next = list->Append(std::make_unique<FakeVar>(QEV_TYPE_VARLIST, part));
    // Covers both a missing part and one that is not a list. In either case last is left unset, so
    // callers must test the returned pointer first.
    if (!IsList(next)) return nullptr;
    list = next;
  }
  *last = path.substr(start);
  return list;
}

FakeVar* GetPath(FakeVar* list, const char* path) {
  if (!path || !*path) return nullptr;
  std::string last;
  // Looking up must not change the tree, so missing lists are not created here.
  FakeVar* owner = Walk(list, path, false, &last);
  return owner ? owner->Item(last) : nullptr;
}

FakeVar* CreatePath(FakeVar* list, int32_t type, const char* path) {
  if (!path || !*path) return nullptr;
  std::string last;
  FakeVar* owner = Walk(list, path, true, &last);
  // A used name is refused and not replaced. Lists that Walk made on the way stay even then: "A."
  // creates the list A and fails on the empty last part.
  if (!owner || last.empty() || owner->Item(last)) return nullptr;
  return owner->Append(std::make_unique<FakeVar>(type, last));
}

bool CopyPlain(FakeVar* v, int32_t type, void* dest) {
  const size_t size = ValueSize(type);
  // Types must match exactly; an int is not converted to a float. The caller's dest must have room
  // for ValueSize(type) bytes.
  if (!v || v->type != type || !size || !dest) return false;
  std::memcpy(dest, v->value, size);
  return true;
}

bool StorePlain(FakeVar* v, int32_t type, const void* src) {
  const size_t size = ValueSize(type);
  if (!v || v->type != type || !size || !src) return false;
  std::memcpy(v->value, src, size);
  return true;
}

// Every entry without a fake: counts its call and fails.
#define FAKE_STUB(id, name, client, ret, fail, params, args) \
  ret Stub_##id QEV_HOST_PARAMS params {                     \
    ++CFakeHost::Current().stubCalls;                        \
    return fail;                                             \
  }
// Each stub has the exact prototype of its entry, so calling it through the entry's pointer type
// is well defined, and it returns that entry's own failure value.
QEV_HOST_API(FAKE_STUB)
#undef FAKE_STUB

// The dotted name of each id, to install fakes by id with their checked
// prototype.
const std::map<std::string, std::string>& DottedById() {
  // Built once, on first use. FAKE looks names up with at(), which throws for an id that is not in
  // the table.
  static const std::map<std::string, std::string> names = {
#define FAKE_NAME(id, name, ...) {#id, name},
      QEV_HOST_API(FAKE_NAME)
#undef FAKE_NAME
  };
  return names;
}

}  // namespace

// ---- FakeVar ----

FakeVar::FakeVar(int32_t type_, std::string name_) : type(type_), name(std::move(name_)) { ++g_live; }
FakeVar::~FakeVar() { --g_live; }
int FakeVar::Live() { return g_live; }

// Compares one whole name, without splitting at dots, and returns the first match in list order.
FakeVar* FakeVar::Item(const std::string& itemName) const {
  for (const auto& item : items)
    if (item->name == itemName) return item.get();
  return nullptr;
}

FakeVar* FakeVar::Append(std::unique_ptr<FakeVar> item) {
  // The parent link is what var_Delete uses to find the list that owns a variable; without it the
  // variable cannot be deleted.
  item->parent = this;
  items.push_back(std::move(item));
  // The pointer stays valid while the vector grows, because only the unique_ptr moves and not the
  // variable itself.
  return items.back().get();
}

// ---- CFakeHost ----

CFakeHost& CFakeHost::Current() { return *g_host; }

QevProc CFakeHost::Lookup(QevHVar hID, const char* name) {
  // Once the host is gone, or for a null argument, the answer is the same null as for an unknown
  // name.
  if (!g_host || !hID || !name) return nullptr;
  auto it = g_host->m_entries.find(name);
  return it == g_host->m_entries.end() ? nullptr : it->second;
}

// Affects later lookups only; a pointer that Lookup has already given out stays callable.
void CFakeHost::Remove(const char* dottedName) { m_entries.erase(dottedName); }

FakeVar* CFakeHost::AddProjectMap(const char* name, int32_t width, int32_t height) {
  // The name must be new under project.maps, because CreatePath returns null for a used one and
  // the result is written to directly.
  FakeVar* map = CreatePath(&m_shared, QEV_TYPE_MAP, (std::string("project.maps.") + name).c_str());
  map->width = width;
  map->height = height;
  return map;
}

FakeVar* CFakeHost::AddFunction(const char* fullName, int32_t returnType,
                                std::vector<std::pair<int32_t, std::string>> prototype,
                                std::function<bool(FakeVar*, FakeVar*)> body) {
  auto func = std::make_unique<FakeVar>(QEV_TYPE_FUNC, fullName);
  func->returnType = returnType;
  func->prototype = std::move(prototype);
  func->ownResult = std::make_unique<FakeVar>(returnType, "rval");
  func->body = std::move(body);
  FakeVar* raw = func.get();
  // Functions are stored under their full dotted name and belong to no list, so they have no
  // parent. Adding the same name again destroys the earlier function, and handles to it become
  // invalid.
  m_functions[fullName] = std::move(func);
  return raw;
}

FakeVar* CFakeHost::Function(const char* fullName) {
  auto it = m_functions.find(fullName);
  return it == m_functions.end() ? nullptr : it->second.get();
}

// Assigning the lambda to a variable of the entry's own pointer type makes the compiler check its
// signature before the cast removes it. The variadic parameter keeps commas inside a lambda body
// from splitting the macro argument.
#define FAKE(id, ...)                                                  \
  do {                                                                 \
    QevApiProc_##id proc = __VA_ARGS__;                                \
    m_entries[DottedById().at(#id)] = reinterpret_cast<QevProc>(proc); \
  } while (0)

CFakeHost::CFakeHost() {
  // Has to be set before any fake runs, since they all find their state through Current().
  g_host = this;
#define FAKE_ENTRY(id, name, ...) m_entries[name] = reinterpret_cast<QevProc>(&Stub_##id);
  // Every name gets a stub first. The fakes below overwrite some of them, so this expansion must
  // stay ahead of them.
  QEV_HOST_API(FAKE_ENTRY)
#undef FAKE_ENTRY

  FAKE(app_ReportError, [](QevHVar, const char* text) {
    Current().reports.emplace_back(text ? text : "");
    return true;
  });
  FAKE(app_WriteToLog, [](QevHVar, const char* text) {
    Current().log.emplace_back(text ? text : "");
    return true;
  });

  FAKE(var_Create,
       [](QevHVar, int32_t type, const char* name) -> QevHVar { return CreatePath(&Current().m_shared, type, name); });
  FAKE(var_CreateTemp, [](QevHVar hID, int32_t type) -> QevHVar {
    // The ID handle must be a variable of the plug-in type, so passing some other variable's
    // handle gives no temporary.
    if (!hID || V(hID)->type != QEV_TYPE_EXTDLL || type <= 0) return nullptr;
    return Current().m_temp.Append(std::make_unique<FakeVar>(type));
  });
  FAKE(var_Delete, [](QevHVar, QevHVar h) {
    FakeVar* v = V(h);
    // Variables without a parent list, such as a function's own result, are refused.
    if (!v || !IsList(v->parent)) return false;
    auto& items = v->parent->items;
    for (auto it = items.begin(); it != items.end(); ++it)
      if (it->get() == v) {
        // Erasing destroys v and invalidates the iterator, so the function returns at once.
        items.erase(it);
        return true;
      }
    return false;
  });
  FAKE(var_ReInit, [](QevHVar, QevHVar h, int32_t type) {
    if (!h) return false;
    // Only the type changes; the bytes and text from before stay in place.
    V(h)->type = type;
    return true;
  });
  FAKE(var_GetVar, [](QevHVar, const char* name) -> QevHVar { return GetPath(&Current().m_shared, name); });
  FAKE(var_GetName, [](QevHVar, QevHVar h) -> const char* { return h ? V(h)->name.c_str() : nullptr; });
  FAKE(var_GetTypeID, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->type : 0; });
  FAKE(var_IsType, [](QevHVar, QevHVar h, int32_t type) { return h && V(h)->type == type; });
  FAKE(var_GetValueEx, [](QevHVar, QevHVar h, int32_t type, void* dest) { return CopyPlain(V(h), type, dest); });
  FAKE(var_SetValueEx, [](QevHVar, QevHVar h, int32_t type, const void* src) { return StorePlain(V(h), type, src); });
  FAKE(var_CopyValue, [](QevHVar, QevHVar hDest, QevHVar hSrc) {
    FakeVar *d = V(hDest), *s = V(hSrc);
    // Both variables need the same type. Name, list items, map size and combo selection are not
    // part of the copy.
    if (!d || !s || d->type != s->type) return false;
    d->text = s->text;
    std::memcpy(d->value, s->value, sizeof d->value);
    d->block = s->block;
    d->nItems = s->nItems;
    d->itemSize = s->itemSize;
    d->itemType = s->itemType;
    return true;
  });
  FAKE(var_GetDataPtr, [](QevHVar, QevHVar h) -> void* { return h ? V(h)->value : nullptr; });

  FAKE(str_GetText, [](QevHVar, QevHVar h) -> const char* {
    // The pointer refers to the variable's own text, so it holds only until the text changes or
    // the variable is deleted.
    return (h && V(h)->type == QEV_TYPE_STRING) ? V(h)->text.c_str() : nullptr;
  });
  FAKE(str_SetText, [](QevHVar, QevHVar h, const char* text) {
    if (!h || V(h)->type != QEV_TYPE_STRING) return false;
    V(h)->text = text ? text : "";
    return true;
  });

  FAKE(list_nItems,
       [](QevHVar, QevHVar h) -> int32_t { return IsList(V(h)) ? static_cast<int32_t>(V(h)->items.size()) : 0; });
  FAKE(list_CreateItem, [](QevHVar, QevHVar h, int32_t type, const char* name) -> QevHVar {
    if (!IsList(V(h))) return nullptr;
    // Items without a name may repeat; a named item goes through CreatePath, which accepts dots
    // and refuses a name already in use.
    if (!name) return V(h)->Append(std::make_unique<FakeVar>(type));
    return CreatePath(V(h), type, name);
  });
  FAKE(list_GetItemI, [](QevHVar, QevHVar h, int32_t index) -> QevHVar {
    if (!IsList(V(h)) || index < 0 || index >= static_cast<int32_t>(V(h)->items.size())) return nullptr;
    return V(h)->items[index].get();
  });
  FAKE(list_GetItemA,
       [](QevHVar, QevHVar h, const char* name) -> QevHVar { return IsList(V(h)) ? GetPath(V(h), name) : nullptr; });
  FAKE(list_DelItemI, [](QevHVar, QevHVar h, int32_t index) {
    if (!IsList(V(h)) || index < 0 || index >= static_cast<int32_t>(V(h)->items.size())) return false;
    // Later items move down by one, so indexes kept from before the call no longer fit.
    V(h)->items.erase(V(h)->items.begin() + index);
    return true;
  });
  FAKE(list_DelAll, [](QevHVar, QevHVar h) {
    if (!IsList(V(h))) return false;
    V(h)->items.clear();
    return true;
  });

  // Only the dimensions and scale are stored and no pixels are allocated, so a test can use a
  // 65536 by 65536 map at no cost.
  FAKE(map_Init, [](QevHVar, QevHVar h, int32_t nx, int32_t ny, int32_t, float scale, bool) {
    if (!h || V(h)->type != QEV_TYPE_MAP) return false;
    V(h)->width = nx;
    V(h)->height = ny;
    V(h)->scale = scale;
    return true;
  });
  FAKE(map_GetWidth, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->width : 0; });
  FAKE(map_GetHeight, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->height : 0; });
  FAKE(map_GetHorizScale, [](QevHVar, QevHVar h) -> float { return h ? V(h)->scale : 0.0f; });

  FAKE(buffer_Init, [](QevHVar, QevHVar h, int32_t n, int32_t size) {
    if (!h || V(h)->type != QEV_TYPE_BUFFER || n <= 0 || size <= 0) return false;
    // Widening to size_t before multiplying keeps large products from overflowing int32_t. Assign
    // also replaces an earlier block, so this entry can be called again without a free.
    V(h)->block.assign(static_cast<size_t>(n) * static_cast<size_t>(size), 0);
    V(h)->nItems = n;
    V(h)->itemSize = size;
    V(h)->itemType = 0;
    return true;
  });
  FAKE(buffer_InitByType, [](QevHVar, QevHVar h, int32_t n, int32_t type) {
    // The item types the tests use: vector3f, vector3d, ushort, uint, int64.
    static const std::map<int32_t, int32_t> sizes = {{14, 12}, {103, 24}, {105, 2}, {106, 4}, {QEV_TYPE_INT64, 8}};
    auto size = sizes.find(type);
    // Unlike buffer_Init, this refuses a buffer that already has a block, so buffer_Free has to
    // come first. Types outside the table are refused too.
    if (!h || V(h)->type != QEV_TYPE_BUFFER || n <= 0 || size == sizes.end() || !V(h)->block.empty()) return false;
    // With 4 items of type 14 the block is 4 * 12 = 48 zero bytes.
    V(h)->block.assign(static_cast<size_t>(n) * static_cast<size_t>(size->second), 0);
    V(h)->nItems = n;
    V(h)->itemSize = size->second;
    V(h)->itemType = type;
    return true;
  });
  FAKE(buffer_Free, [](QevHVar, QevHVar h) {
    if (!h || V(h)->type != QEV_TYPE_BUFFER) return false;
    V(h)->block.clear();
    // Resetting the counts together with the block keeps buffer_MemSize at 0 for a freed buffer.
    V(h)->nItems = V(h)->itemSize = V(h)->itemType = 0;
    return true;
  });
  FAKE(buffer_ItemType, [](QevHVar, QevHVar h) -> int32_t {
    return (h && V(h)->type == QEV_TYPE_BUFFER) ? V(h)->itemType : 0;
  });
  FAKE(buffer_nItems, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->nItems : 0; });
  FAKE(buffer_ItemSize, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->itemSize : 0; });
  FAKE(buffer_MemSize, [](QevHVar, QevHVar h) -> int32_t { return h ? V(h)->nItems * V(h)->itemSize : 0; });
  FAKE(buffer_GetPtr,
       [](QevHVar, QevHVar h) -> void* { return (h && !V(h)->block.empty()) ? V(h)->block.data() : nullptr; });

  FAKE(combosel_SetOptions, [](QevHVar, QevHVar h, const char* options) {
    if (!h || V(h)->type != QEV_TYPE_COMBOSEL) return false;
    // Setting options leaves the current selection as it was.
    V(h)->text = options ? options : "";
    return true;
  });
  FAKE(combosel_SetCurSel, [](QevHVar, QevHVar h, const char* selection) {
    if (!h || V(h)->type != QEV_TYPE_COMBOSEL || !selection) return false;
    // The selection is stored without looking for it among the options.
    V(h)->selection = selection;
    return true;
  });
  FAKE(combosel_GetCurSel, [](QevHVar, QevHVar h) -> const char* {
    return (h && V(h)->type == QEV_TYPE_COMBOSEL) ? V(h)->selection.c_str() : nullptr;
  });

  FAKE(qevfunc_GetFunc,
       [](QevHVar, const char* fullName) -> QevHVar { return fullName ? Current().Function(fullName) : nullptr; });
  FAKE(qevfunc_GetReturnTypeID,
       [](QevHVar, QevHVar h) -> int32_t { return (h && V(h)->type == QEV_TYPE_FUNC) ? V(h)->returnType : 0; });
  FAKE(qevfunc_GetArgListPrototype, [](QevHVar, QevHVar hFunc, QevHVar hList) {
    if (!hFunc || V(hFunc)->type != QEV_TYPE_FUNC || !IsList(V(hList))) return false;
    // Earlier items are dropped first, so the list ends up with exactly the prototype's arguments,
    // in order.
    V(hList)->items.clear();
    for (const auto& [type, name] : V(hFunc)->prototype) V(hList)->Append(std::make_unique<FakeVar>(type, name));
    return true;
  });
  FAKE(qevfunc_Execute2, [](QevHVar, QevHVar hFunc, QevHVar hArgs, QevHVar* slot) {
    FakeVar* func = V(hFunc);
    if (!func || func->type != QEV_TYPE_FUNC || (hArgs && !IsList(V(hArgs)))) return false;
    FakeVar* rval = func->ownResult.get();
    // There are three cases: no slot, or a slot holding null, uses the function's own result,
    // while a slot holding a variable receives the result there. Such a variable is changed to the
    // return type first if it differs.
    if (slot && *slot) {
      rval = V(*slot);
      if (rval->type != func->returnType) {
        rval->type = func->returnType;
        rval->name = "rval";
      }
    }
    // Recorded before the body runs, so tests can see which variable was used even when the body
    // fails.
    func->lastRval = rval;
    // The function needs a body here, because calling an empty std::function throws.
    if (!func->body(rval, V(hArgs))) return false;
    // An empty slot is filled only after success; on failure the caller's null stays.
    if (slot && !*slot) *slot = rval;
    return true;
  });

  FAKE(qevfunc_LoadFuncEx,
       [](QevHVar, const char* fullName, const char* exportName, int32_t returnType, QevHVar hProto) -> QevHVar {
         if (!fullName || !exportName || (hProto && !IsList(V(hProto)))) return nullptr;
         // Names listed in refuseRegistration fail before anything is recorded, so a refused
         // function appears neither in registered nor among the functions.
         for (const std::string& refused : Current().refuseRegistration)
           if (refused == fullName) return nullptr;
         RegisteredFunc row{fullName, exportName, returnType, {}};
         if (hProto)
           for (const auto& item : V(hProto)->items) row.prototype.emplace_back(item->type, item->name);
         Current().registered.push_back(row);
         // The function is added without a body, so it can be looked up and inspected but not
         // executed.
         return Current().AddFunction(fullName, returnType, row.prototype, nullptr);
       });
  FAKE(menu_InsertItemEx, [](QevHVar, const char* funcName, const char* menuText, bool runInThread) {
    if (!funcName || !menuText) return false;
    Current().insertedItems.push_back({funcName, menuText, runInThread});
    return true;
  });
  FAKE(menu_InsertItem2, [](QevHVar, const char* funcName, const char*, int32_t, int32_t) -> int32_t {
    if (!funcName || std::strcmp(funcName, "Missing") == 0) return -1;
    // Returns the count before the increment, so ids start at 0 and menuItems equals the number of
    // items inserted.
    return Current().menuItems++;
  });
}

#undef FAKE

// Clearing the pointer makes a later Lookup return null instead of reading a destroyed host.
CFakeHost::~CFakeHost() { g_host = nullptr; }

// ---- ClientTest ----

void ClientTest::SetUp() {
  // The record is shared by all tests, so boxes from an earlier one have to go.
  s_boxes.clear();
  // The capture is installed before InitAPI so that a box opened during binding is recorded as
  // well.
  SetPluginBoxCapture(&RecordBox);
  ASSERT_TRUE(g_ExtAPI.InitAPI(&CFakeHost::Lookup, host.ID()));
}

void ClientTest::TearDown() { SetPluginBoxCapture(nullptr); }

void ClientTest::RecordBox(const char* text, const char* caption, uint32_t style) {
  s_boxes.push_back({text, caption, style});
}

}  // namespace vorn::test
