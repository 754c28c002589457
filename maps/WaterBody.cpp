/*
 * Keeps the water bodies of a map as records in a list inside the map's settings, and moves that
 * list to and from its file. The record type must be known to the variable factory before records
 * are created or read, so mxWBL_GetList and mxWBL_LoadList register it first. Loading tries the
 * XML file beside the map and otherwise reads a text form from the given path itself. Records are
 * handed out as pointers to the list's own data, so a change made through one changes the list.
 */
#include "maps/WaterBody.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/MapWrap.h"

namespace vorn {

namespace {

constexpr const char* kListName = "WaterBodyList";

// An integer member of any integer type (older files and hand-made ones
// are not always typed as we write them); a missing one keeps the default.
template <class T>
void ReadIntMember(const CVarList& members, const char* name, T& out) {
  const CVar* v = members.Find(name);
  if (!v) return;
  // The stored value is converted to the member's type without a range check: an int64 of
  // 4294967301 read into a 32-bit member gives 5.
  switch (v->GetType()) {
    case VarID_int: out = T(*v->As<int32_t>()); break;
    case VarID_uint: out = T(*v->As<uint32_t>()); break;
    case VarID_int64: out = T(*v->As<int64_t>()); break;
    case VarID_short: out = T(*v->As<int16_t>()); break;
    case VarID_ushort: out = T(*v->As<uint16_t>()); break;
    case VarID_byte: out = T(*v->As<uint8_t>()); break;
    default: v->GetValue2(VarTypeOf<T>::value, &out); break;  // reports the mismatch
  }
}

// The members in the order the list files have always had them; an empty
// name is left out.
bool WaterBodyToXml(const void* data, CVarList& m) {
  const auto* wb = static_cast<const CWaterBody*>(data);
  // The chain stops at the first member that cannot be added, and the result is then false.
  return m.AddValueT<int32_t>("WaterID", wb->WaterID) &&
         (wb->Name.empty() || m.AddValueT<std::string>("Name", wb->Name)) &&
         m.AddValueT<int32_t>("Type", int32_t(wb->Type)) && m.AddValueT<float>("WaterLevel", wb->WaterLevel) &&
         m.AddValueT<int64_t>("nPixels", wb->nPixels) && m.AddValueT<int32_t>("xCoord", wb->xCoord) &&
         m.AddValueT<int32_t>("yCoord", wb->yCoord);
}

// Members that are missing leave the record's present values alone, and the result is true even
// then, so an incomplete record is still accepted.
bool WaterBodyFromXml(const CVarList& m, void* data) {
  auto* wb = static_cast<CWaterBody*>(data);
  if (const std::string* name = m.FindData<std::string>("Name")) wb->Name = *name;
  ReadIntMember(m, "WaterID", wb->WaterID);
  ReadIntMember(m, "xCoord", wb->xCoord);
  ReadIntMember(m, "yCoord", wb->yCoord);
  // Type is written as a 32-bit integer, so it is read into one and cut to its low 8 bits: 258
  // becomes 2. Starting from the present value keeps it when the member is missing.
  int32_t type = wb->Type;
  ReadIntMember(m, "Type", type);
  wb->Type = uint8_t(type & 0xFF);
  if (const CVar* level = m.Find("WaterLevel")) {
    // A level held as a double is narrowed here; any other type is asked for as a float.
    if (const double* d = level->As<double>())
      wb->WaterLevel = float(*d);
    else
      level->GetValue2(VarID_float, &wb->WaterLevel);
  }
  ReadIntMember(m, "nPixels", wb->nPixels);
  return true;
}

bool RegisterNow() {
  VarTypeHooks h = VarTypeHooksFor<CWaterBody>();
  // The record owns a std::string, so it has to be copied by assignment and not byte by byte.
  h.copy = [](const void* s, void* d) {
    *static_cast<CWaterBody*>(d) = *static_cast<const CWaterBody*>(s);
    return true;
  };
  h.compare = [](const void* a, const void* b) {
    return *static_cast<const CWaterBody*>(a) == *static_cast<const CWaterBody*>(b);
  };
  h.toXmlMembers = WaterBodyToXml;
  h.fromXmlMembers = WaterBodyFromXml;
  h.xmlFloatsFixed = true;  // the level as "%f"
  return VARFAC_RegisterType(VarID_WaterBody, "WaterBody", h);
}

// The list when it exists, without creating it or reporting.
CVarList* FindList(CMapWrap* map) {
  CVarList* settings = map ? map->GetSettings() : nullptr;
  return settings ? settings->FindData<CVarList>(kListName) : nullptr;
}

// Goes through mxWBL_GetList, so a missing list is created even for a lookup or a delete. A
// failure is reported twice: once there, and once here with the caller's name.
CVarList* ListOrReport(CMapWrap* map, const char* func) {
  CVarList* list = nullptr;
  if (!mxWBL_GetList(map, &list) || !list) {
    ReportErrorF("%s error:\r\n - cannot get WBL", func);
    return nullptr;
  }
  return list;
}

// Case-insensitive key compare of the text form.
bool KeyIs(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

// Numbers of the text form: leading blanks skipped, trailing text ignored,
// 0 when there is no number (as the C library's conversions, but locale-free).
int64_t TextToInt(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }
float TextToFloat(const std::string& s) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so they are stepped over
  // first: " +12.5 m" gives 12.5.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '+')) ++i;
  float f = 0.0f;
  auto res = std::from_chars(s.data() + i, s.data() + s.size(), f);
  return res.ec == std::errc() ? f : 0.0f;
}

// An "ID" line opens a record and the keys after it fill that record until the next "ID". Unknown
// keys are dropped.
bool LoadTextForm(CMapWrap* map, const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
  if (!file) return false;
  // Emptied only after the file has opened, so a path that cannot be opened leaves the existing
  // records in place.
  mxWBL_FreeList(map);
  CWaterBody* cur = nullptr;
  std::string key, value;
  while (Vornio_fread_until(file.get(), key, ":\r\n", 3) > 0) {
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    size_t lead = key.find_first_not_of(" \t");
    if (lead == std::string::npos) continue;
    key.erase(0, lead);
    // Read before the key is examined, so that the value of an ignored key is not taken for the
    // next key.
    Vornio_fread_str(file.get(), value);
    if (KeyIs(key, "ID")) {
      const int64_t id = TextToInt(value);
      if (id < 1 || id > kMaxWaterID) {
        // No record can take it: its values belong to no record either.
        ReportErrorF("mxWBL_AddWB_ID error:\r\n - invalid water ID (%lld)", (long long)id);
        cur = nullptr;
        continue;
      }
      // An id already in the list adds nothing; its values go to the
      // current record.
      CWaterBody* added = nullptr;
      if (mxWBL_AddWB_ID(map, int32_t(id), &added)) cur = added;
      continue;
    }
    // Values that come before the first accepted id, or after an invalid one, have no record to go
    // to.
    if (!cur) continue;
    if (KeyIs(key, "Name"))
      cur->Name = value;
    else if (KeyIs(key, "nPxls"))
      cur->nPixels = TextToInt(value);
    else if (KeyIs(key, "Type"))
      cur->Type = uint8_t(TextToInt(value) & 0xFF);
    else if (KeyIs(key, "Level"))
      cur->WaterLevel = TextToFloat(value);
    else if (KeyIs(key, "x"))
      cur->xCoord = int32_t(TextToInt(value));
    else if (KeyIs(key, "y"))
      cur->yCoord = int32_t(TextToInt(value));
  }
  return true;
}

}  // namespace

bool RegisterWaterBodyType() {
  static std::mutex lock;
  // Held over both the test and the registration, so that two threads cannot both find the type
  // missing and register it twice.
  std::lock_guard<std::mutex> guard(lock);
  return VARFAC_IsRegistered(VarID_WaterBody) || RegisterNow();
}

bool mxWBL_GetList(CMapWrap* map, CVarList** ppList) {
  if (!map) {
    ReportError("mxWBL_GetList error:\r\n - invalid map handle");
    return false;
  }
  RegisterWaterBodyType();
  CVarList* settings = map->GetSettings();
  CVarList* list = nullptr;
  if (!settings || !settings->GetOrCreateData(VarID_varlist, kListName, &list) || !list) {
    ReportError("mxWBL_GetList error:\r\n - cannot get WBL");
    return false;
  }
  if (ppList) *ppList = list;
  return true;
}

void mxWBL_FreeList(CMapWrap* map) {
  if (CVarList* list = ListOrReport(map, "mxWBL_FreeList")) list->DeleteAll();
}

// Looks without creating the list. Items of any type are counted, so mxWBL_GetWB can still return
// false for a position below this count.
int mxWBL_GetCount(CMapWrap* map) {
  const CVarList* list = FindList(map);
  return list ? list->GetCount() : 0;
}

bool mxWBL_GetWB(CMapWrap* map, int pos, CWaterBody** ppWB) {
  CVarList* list = ListOrReport(map, "mxWBL_GetWB");
  if (!list) return false;
  const CVar* v = list->At(pos);
  CWaterBody* wb = v ? v->As<CWaterBody>() : nullptr;
  if (!wb) return false;
  if (ppWB) *ppWB = wb;
  return true;
}

bool mxWBL_GetWB_by_ID(CMapWrap* map, int32_t id, CWaterBody** ppWB) {
  CVarList* list = ListOrReport(map, "mxWBL_GetWB_by_ID");
  if (!list) return false;
  for (const CVar* v : *list) {
    CWaterBody* wb = v->As<CWaterBody>();
    // The whole id is compared here, unlike in mxWBL_AddWB: a record with id 65541 is not found as
    // 5, although its low 16 bits are 5.
    if (wb && wb->WaterID == id) {
      if (ppWB) *ppWB = wb;
      return true;
    }
  }
  return false;
}

// Ids 3 and 9 in the list give 10, as gaps are not filled while there is room above. Ids 1, 2 and
// 65535 give 3, because 65536 passes the limit and the search from 1 finds 3 unused.
bool mxWBL_AddWB(CMapWrap* map, CWaterBody** ppWB) {
  CVarList* list = ListOrReport(map, "mxWBL_AddWB");
  if (!list) return false;
  // Pixels keep the low 16 bits of an id, so ids are compared there.
  int32_t largest = 0;
  for (const CVar* v : *list)
    if (const CWaterBody* wb = v->As<CWaterBody>()) largest = std::max(largest, wb->WaterID & 0xFFFF);
  // One above the largest; past 65535 it would wrap to 0 ("no
  // water"), so the lowest free id is taken instead.
  int32_t id = largest + 1;
  if (id > kMaxWaterID) {
    // Has 65536 entries, so that a masked id can index it directly. Entry 0 may get marked but is
    // not looked at.
    std::vector<bool> used(size_t(kMaxWaterID) + 1, false);
    for (const CVar* v : *list)
      if (const CWaterBody* wb = v->As<CWaterBody>()) used[size_t(wb->WaterID & 0xFFFF)] = true;
    id = 0;
    for (int32_t i = 1; i <= kMaxWaterID && id == 0; ++i)
      if (!used[size_t(i)]) id = i;
    if (id == 0) {
      ReportError("mxWBL_AddWB error:\r\n - no free water ID left");
      return false;
    }
  }
  CWaterBody* wb = nullptr;
  // Created only after an id has been found, so running out of ids leaves the list unchanged.
  if (!list->CreateData(VarID_WaterBody, "", &wb) || !wb) {
    ReportError("mxWBL_AddWB error:\r\n - cannot create water body");
    return false;
  }
  wb->WaterID = id;
  if (ppWB) *ppWB = wb;
  return true;
}

bool mxWBL_AddWB_ID(CMapWrap* map, int32_t id, CWaterBody** ppWB) {
  // Tested here because FindList says nothing about a null map.
  if (!map) {
    ReportError("mxWBL_GetList error:\r\n - invalid map handle");
    return false;
  }
  // The id itself must be usable in a pixel: 1..65535.
  if (id < 1 || id > kMaxWaterID) {
    ReportErrorF("mxWBL_AddWB_ID error:\r\n - invalid water ID (%d)", id);
    return false;
  }
  // A duplicate returns false without a report and leaves ppWB untouched; LoadTextForm uses that
  // result to keep its current record.
  CVarList* list = FindList(map);
  if (list)
    for (const CVar* v : *list)
      if (const CWaterBody* wb = v->As<CWaterBody>(); wb && wb->WaterID == id) return false;
  CWaterBody* wb = nullptr;
  if (!mxWBL_AddWB(map, &wb)) return false;
  // Replaces the provisional id that mxWBL_AddWB chose.
  wb->WaterID = id;
  if (ppWB) *ppWB = wb;
  return true;
}

void mxWM_DelWB_by_ID(CMapWrap* map, int32_t id) {
  CVarList* list = ListOrReport(map, "mxWM_DelWB_by_ID");
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    const CWaterBody* wb = list->At(i)->As<CWaterBody>();
    if (wb && wb->WaterID == id) {
      list->DeleteItemI(i);
      // Stops at the first match, so the loop does not go on over positions that the deletion has
      // shifted.
      return;
    }
  }
}

std::string mxWBL_GetListFileName(const std::string& mapFile) { return StripExt(mapFile) + ".xml"; }

bool mxWBL_SaveList(CMapWrap* map, const char* mapFile) {
  if (!map || !mapFile || !*mapFile) return false;
  CVarList* settings = map->GetSettings();
  // The list variable itself is written, name included, because mxWBL_LoadList looks for an item
  // of that name. A missing list is not created here, while an empty one is still written.
  const CVar* listVar = settings ? settings->Find(kListName) : nullptr;
  if (!listVar || !listVar->IsType(VarID_varlist)) return false;
  return Vornxml_WriteFile(mxWBL_GetListFileName(mapFile), listVar);
}

bool mxWBL_LoadList(CMapWrap* map, const char* mapFile) {
  if (!map || !mapFile || !*mapFile) return false;
  // The XML reader needs the type registered to rebuild the records.
  RegisterWaterBodyType();
  const std::string xmlFile = mxWBL_GetListFileName(mapFile);
  if (FileExists(xmlFile)) {
    // Read into a temporary list, so an XML file that cannot be read, or holds no water-body list,
    // does not alter the map's own list; both cases go on to the text form.
    CVarList read;
    if (Vornxml_ReadFile(xmlFile, &read)) {
      const CVarList* src = nullptr;
      // An item of the right name that is not a list is passed over and the search goes on.
      for (const CVar* v : read)
        if (v->GetName() == kListName && (src = v->As<CVarList>())) break;
      CVarList* list = nullptr;
      // From here the copy's result is final, with no second try through the text form.
      if (src && mxWBL_GetList(map, &list)) return list->CopyList(src);
    }
  }
  return LoadTextForm(map, mapFile);
}

}  // namespace vorn
