#pragma once
// The Cq classes: one host variable handle each, and whether this object
// owns it. Plug-in code keeps every temporary it exchanges with the host in
// one of these (argument lists, result variables, strings for the file-name
// services, project maps attached by name).
//
// Ownership: a wrapper owns its variable exactly when its own Create (or its
// constructor, which calls Create) made it. An owned variable is deleted
// through "var.Delete" when the wrapper is destroyed, when Create or Attach
// replaces it, and by Delete. An attached handle is never deleted by the
// wrapper, except by an explicit Delete; Detach forgets a handle and leaves
// the variable, and the duty to delete it, to the caller.
//
// Every method of an empty wrapper returns its wrapper's failure value
// without calling the host. The classes add no messages of their own.
// A wrapper belongs to the code that made it; nothing here is shared.
#include <cstddef>
#include <cstdint>

#include "plugins/api/ExtAPI.h"

namespace vorn {

class CqVar {
 public:
  CqVar() = default;
  virtual ~CqVar();
  CqVar(const CqVar&) = delete;
  CqVar& operator=(const CqVar&) = delete;

  QevHVar GetHandle() const { return m_h; }
  bool IsOwned() const { return m_owned; }

  // Deletes the held variable when owned, then creates a named shared
  // variable ("var.Create") or, without a name, a temporary one
  // ("var.CreateTemp"). True and owned when the host made it.
  bool Create(int32_t typeID, const char* name = nullptr);
  // Deletes the held variable when owned, then holds the handle without
  // owning it. A null handle gives false (a held attached handle stays).
  virtual bool Attach(QevHVar h);
  // Deletes the held variable, owned or not; the handle becomes null in
  // every case. True when nothing was held.
  bool Delete();
  // Forgets the handle without deleting it and returns it.
  QevHVar Detach();

  const char* GetName() const;
  int32_t GetTypeID() const;
  // An empty wrapper is of type 0 only.
  bool IsType(int32_t typeID) const;
  bool ReInit(int32_t typeID);
  bool GetValueEx(int32_t typeID, void* dest) const;
  bool SetValueEx(int32_t typeID, const void* src);
  bool SetValueA(const char* text);
  // This variable is the destination.
  bool CopyValue(QevHVar hSrc);
  bool EditUI(const char* caption);
  bool EditUI2(const char* caption, QevHVar hOptions);
  // The raw value pointer when the variable has exactly that type id.
  void* GetDataPtr(int32_t typeID) const;

 protected:
  // Used by the constructors of the typed classes.
  explicit CqVar(int32_t typeID) { Create(typeID); }

 private:
  void ReleaseOwned();

  QevHVar m_h = nullptr;
  bool m_owned = false;
};

class CqStr : public CqVar {
 public:
  CqStr() : CqVar(QEV_TYPE_STRING) {}

  const char* GetText() const;
  bool SetText(const char* text);
  // Bytes before the terminator; 0 when empty or without text.
  size_t GetLength() const;
  // -1, 0 or 1 by unsigned bytes; -1 when empty. A null text is "".
  int Compare(const char* text) const;
  // As Compare, both texts lower-cased (ASCII).
  int CompareNoCase(const char* text) const;
  // The byte at a position; 0 outside the text.
  char GetAt(ptrdiff_t pos) const;
  // The new text; a null text changes nothing and gives the current one.
  // Null when empty or when the host refuses the text.
  const char* Append(const char* text);
  const char* AppendChar(char c);
  // The first position at or after start where the text begins, counting
  // only matches that lie wholly inside the string; -1 when there is none,
  // when empty, for a null or empty text, or a start outside the string.
  ptrdiff_t Find(const char* text, ptrdiff_t start = 0) const;
};

class CqBuffer : public CqVar {
 public:
  CqBuffer() : CqVar(QEV_TYPE_BUFFER) {}

  bool Init(int32_t nItems, int32_t itemSize);
  int32_t nItems() const;
  void* GetPtr() const;
  bool GetValue(int32_t index, void* dest) const;
  int32_t GetMemSize() const;
  // The item's address, or null when empty, for an index outside the
  // buffer, or when the host has no block.
  void* GetItemPtr(int32_t index) const;
};

class CqColour : public CqVar {
 public:
  CqColour() : CqVar(QEV_TYPE_COLOUR) {}
};

class CqList : public CqVar {
 public:
  CqList() : CqVar(QEV_TYPE_VARLIST) {}

  int32_t nItems() const;
  QevHVar CreateItem(int32_t typeID, const char* name);
  QevHVar GetItemI(int32_t index) const;
  QevHVar GetItemA(const char* name) const;
  QevHVar GetItem(int32_t index) const { return GetItemI(index); }
  QevHVar GetItem(const char* name) const { return GetItemA(name); }
  bool DelAll();
  bool DelItemI(int32_t index);
  const char* GetItemName(int32_t index) const;

  bool GetValueI(int32_t index, int32_t typeID, void* dest) const;
  bool GetValueA(const char* name, int32_t typeID, void* dest) const;
  bool GetValue(int32_t index, int32_t typeID, void* dest) const { return GetValueI(index, typeID, dest); }
  bool GetValue(const char* name, int32_t typeID, void* dest) const { return GetValueA(name, typeID, dest); }
  // False when there is no such item; nothing is created.
  bool SetValueI(int32_t index, int32_t typeID, const void* src);
  // Creates the item with the type id when the name is missing.
  bool SetValueA(const char* name, int32_t typeID, const void* src);
  bool SetValue(int32_t index, int32_t typeID, const void* src) { return SetValueI(index, typeID, src); }
  bool SetValue(const char* name, int32_t typeID, const void* src) { return SetValueA(name, typeID, src); }
  // The item of that name when it has the type id, null when it has
  // another, else a new item of that type and name.
  QevHVar GetOrCreateItem(int32_t typeID, const char* name);
};

class CqMap : public CqVar {
 public:
  CqMap() : CqVar(QEV_TYPE_MAP) {}
  // An empty wrapper, for a map that will be attached.
  explicit CqMap(std::nullptr_t) {}
  using CqVar::Create;
  // A new owned temporary map variable.
  bool Create() { return CqVar::Create(QEV_TYPE_MAP); }

  bool Init(int32_t width, int32_t height, int32_t mapType, float horizScale, bool wrapFlag);
  bool InitMosaic(int32_t width, int32_t height, int32_t mapType, float horizScale, bool wrapFlag, const char* fileName,
                  int32_t tileSize, QevHVar hFormat, const char* mapName);
  bool Free();
  int32_t GetMapType() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Width × height in 64 bits; 0 when empty.
  int64_t GetPixelCount() const;
  // Metres per pixel; 1.0 when empty.
  float GetHorizScale() const;
  // Per-pixel calls stay inline: one test and the host call.
  bool GetPixel(int32_t x, int32_t y, void* dest) const {
    return GetHandle() && g_ExtAPI.map_GetPixel(GetHandle(), x, y, dest);
  }
  bool SetPixel(int32_t x, int32_t y, const void* src) {
    return GetHandle() && g_ExtAPI.map_SetPixel(GetHandle(), x, y, src);
  }
  bool GetWrapFlag() const;
  bool GetMosaicFlag() const;
  int32_t GetMosaicTileSize() const;
  int32_t GetMosaicTilesX() const;
  int32_t GetMosaicTilesY() const;
  bool GetFlag(int32_t flagID) const;
  bool SetFlag(int32_t flagID, bool value);
  bool SetBusyFlag(bool busy);
  bool SaveFile(const char* fileName, QevHVar hFormat, int32_t arg4, int32_t arg5);
  bool LoadFile(const char* fileName, int32_t mapType, QevHVar hFormat, int32_t arg5, int32_t arg6);
  bool GetNameInProject(QevHVar hStr) const;
  // The pixels of a flat map.
  void* GetMapData() const;
  QevHVar GetMipmapLevel(int32_t skipSize) const;
  int32_t GetMipmapResStep() const;
  int32_t GetMipmapMaxLevel() const;
};

class CqFileSel : public CqVar {
 public:
  CqFileSel() : CqVar(QEV_TYPE_FILESEL) {}

  bool InitFS(bool openDialog, const char* fileName, const char* filter, const char* defaultFolder,
              const char* defaultExt);
  const char* GetFilename() const;
};

class CqComboSel : public CqVar {
 public:
  CqComboSel() : CqVar(QEV_TYPE_COMBOSEL) {}

  bool SetOptions(const char* options);
  bool SetOptions(const char* options, const char* selection);
  const char* GetCurSel() const;
};

class CqProgBox : public CqVar {
 public:
  CqProgBox() : CqVar(QEV_TYPE_PROGBOX) {}

  // Shows the window with the option flags ("progbox.ShowWnd2").
  bool ShowWnd(int32_t flags);
  bool SetTitle(const char* title);
  // False when the window is hidden or the user pressed Cancel.
  bool SetProgress(int64_t progress, int64_t progressMax);
};

// A registered function with an owned argument list and an owned result
// variable of the function's return type. Destroying it deletes those two,
// never the function.
class CqFunc : public CqVar {
 public:
  CqFunc() = default;

  // Attaches the function of a full dotted name.
  bool GetFunc(const char* fullName);
  // Registers one of this plug-in's exports and attaches it.
  bool LoadFunc(const char* exportName, int32_t returnTypeID, QevHVar hPrototype);
  bool LoadFuncEx(const char* fullName, const char* exportName, int32_t returnTypeID, QevHVar hPrototype);
  // The handle must be a function: its prototype fills the argument list
  // and the result variable is made afresh of its return type. A handle
  // that is no function, or whose prototype cannot be copied, is let go
  // and left untouched.
  bool Attach(QevHVar h) override;

  QevHVar GetArg(int32_t index) const;
  bool SetArg(int32_t index, int32_t typeID, const void* src);
  bool GetArgListPrototype(QevHVar hList) const;
  CqList& GetArgs() { return m_args; }
  CqVar& GetResult() { return m_result; }

  // Runs the function with the given argument list, or its own when null,
  // into its own result variable: the result handle, null on failure.
  QevHVar Execute(QevHVar hArgs);
  // The same; on success the result handle is stored when asked.
  bool Execute(QevHVar hArgs, QevHVar* pResult);

 private:
  CqList m_args;
  CqVar m_result;
};

}  // namespace vorn
