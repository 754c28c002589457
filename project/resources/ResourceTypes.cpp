/*
 * Gives the variable factory what it needs to copy, save and load the resource classes. Each class
 * has a pair of functions, one writing its members into a CVarList and one filling an object from
 * such a list, and RegisterResourceTypes joins each pair with a copy hook under the class's type
 * ID. Nested parts, such as scheme layers, contour lines and a climate's land types, travel as
 * lists inside the list. The functions receive a bare void pointer and cast it unchecked, so a
 * pair must be registered only for the class it casts to.
 */
#include "project/resources/ResourceTypes.h"

#include "core/VarFactory.h"
#include "core/VarList.h"
#include "project/resources/Climate.h"
#include "project/resources/ClimateFile.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/Scheme.h"
#include "project/resources/VegType.h"

namespace vorn {

namespace {

// ---- display schemes: design-map, heightfield, contour line -------------------
std::string SlotListName(int slot) { return "Layer" + std::to_string(slot); }

// The scheme's own fields go in first, then one nested list per slot, named "Layer0", "Layer1" and
// so on. The first failed write ends the loop, so on false the list may be partly filled.
bool SchemeDMToXml(const void* data, CVarList& m) {
  const auto* s = static_cast<const CSchemeDM*>(data);
  bool ok = WriteFields(SchemeDMFields(), *s, m);
  for (int slot = 0; ok && slot < SCHEME_DM_LAYERS; ++slot) {
    CVarList* l = nullptr;
    ok = m.CreateData(VarID_varlist, SlotListName(slot).c_str(), &l) && l &&
         WriteFields(SchemeLayerFields(), s->m_Layers[slot], *l);
  }
  return ok;
}

// The slot names must match those the writer makes. A slot whose list is absent keeps the values
// the object already had, and the result is still true.
bool SchemeDMFromXml(const CVarList& m, void* data) {
  auto* s = static_cast<CSchemeDM*>(data);
  ReadFields(SchemeDMFields(), m, *s);
  for (int slot = 0; slot < SCHEME_DM_LAYERS; ++slot)
    if (const CVarList* l = m.FindData<CVarList>(SlotListName(slot)))
      ReadFields(SchemeLayerFields(), *l, s->m_Layers[slot]);
  return true;
}

bool ContourToXml(const void* data, CVarList& m) {
  return WriteFields(ContourLineFields(), *static_cast<const CContourLine*>(data), m);
}

bool ContourFromXml(const CVarList& m, void* data) {
  ReadFields(ContourLineFields(), m, *static_cast<CContourLine*>(data));
  return true;
}

bool SchemeHFToXml(const void* data, CVarList& m) {
  const auto* s = static_cast<const CSchemeHF*>(data);
  // The lines are stored as one nested list, under the same name that SchemeHFFromXml looks up.
  return WriteFields(SchemeHFFields(), *s, m) &&
         m.AddData(VarID_varlist, "ContourLines", const_cast<CVarList*>(&s->m_ContourLines));
}

bool SchemeHFFromXml(const CVarList& m, void* data) {
  auto* s = static_cast<CSchemeHF*>(data);
  ReadFields(SchemeHFFields(), m, *s);
  // Only here can reading this scheme fail. Without a "ContourLines" entry the object keeps the
  // lines it has.
  if (const CVarList* lines = m.FindData<CVarList>("ContourLines")) return s->m_ContourLines.CopyList(lines);
  return true;
}

// ---- climate and land type --------------------------------------------------
bool LandTypeToXml(const void* data, CVarList& m) {
  const auto* lt = static_cast<const CLandType*>(data);
  return m.AddValueT("Name", lt->m_Name) && WriteLandTypeItems(*lt, m);
}

bool LandTypeFromXml(const CVarList& m, void* data) {
  auto* lt = static_cast<CLandType*>(data);
  m.GetValueA("Name", lt->m_Name);
  ReadLandTypeItems(m, *lt, true);
  return true;
}

bool ClimateToXml(const void* data, CVarList& m) {
  const auto* c = static_cast<const CClimate*>(data);
  return m.AddValueT("Name", c->m_Name) && WriteClimateItems(*c, m);
}

bool ClimateFromXml(const CVarList& m, void* data) {
  auto* c = static_cast<CClimate*>(data);
  m.GetValueA("Name", c->m_Name);
  ReadFields(ClimateFields(), m, *c);
  const CVarList* types = m.FindData<CVarList>("LandTypeList");
  // This test comes before the deletion, so a climate read from a list without land types keeps
  // its own.
  if (!types) return true;
  // Entry 0 stays the reserved one; the listed land types follow it.
  while (c->GetLandTypeCount() > 1) c->LandTypes()->DeleteItemI(1);
  // Each new land type takes its name from its list entry; entries that are not lists are skipped.
  // For example, a climate with 4 land types loses index 1 three times, and a list of two then
  // brings it to 3.
  for (CVar* item : *types) {
    const CVarList* l = item->As<CVarList>();
    CLandType* lt = l ? c->AddLandType(item->GetName()) : nullptr;
    if (lt) ReadLandTypeItems(*l, *lt, true);
  }
  return true;
}

// ---- material and vegetation type ---------------------------------------------
bool MaterialToXml(const void* data, CVarList& m) { return static_cast<const CMaterial*>(data)->WriteItems(m); }
// FreeLayers runs before the read, so the old layers are gone even when ReadItems fails.
bool MaterialFromXml(const CVarList& m, void* data) {
  auto* mat = static_cast<CMaterial*>(data);
  mat->FreeLayers();
  return mat->ReadItems(m);
}
bool VegTypeToXml(const void* data, CVarList& m) { return static_cast<const CVegType*>(data)->WriteItems(m); }
bool VegTypeFromXml(const CVarList& m, void* data) { return static_cast<CVegType*>(data)->ReadItems(m); }

// Works on its own copy of the hooks and returns it, so the caller's set is unchanged. The
// compiler cannot deduce T, so each call names the class.
template <class T>
VarTypeHooks WithMembers(VarTypeHooks h, bool (*to)(const void*, CVarList&), bool (*from)(const CVarList&, void*)) {
  h.toXmlMembers = to;
  h.fromXmlMembers = from;
  return h;
}

}  // namespace

bool RegisterResourceTypes() {
  VarTypeHooks dm = VarTypeHooksFor<CSchemeDM>();
  // In the copy hooks s is the source and d the destination. Both must already be objects of the
  // hook's class, because CopyFrom assigns into an existing one.
  dm.copy = [](const void* s, void* d) {
    return static_cast<CSchemeDM*>(d)->CopyFrom(static_cast<const CSchemeDM*>(s));
  };
  VarTypeHooks hf = VarTypeHooksFor<CSchemeHF>();
  hf.copy = [](const void* s, void* d) {
    return static_cast<CSchemeHF*>(d)->CopyFrom(static_cast<const CSchemeHF*>(s));
  };
  VarTypeHooks line = VarTypeHooksFor<CContourLine>();
  // A contour line is copied through the same field table that saves and loads it, so a new member
  // must be added to ContourLineFields to be carried by any of the three.
  line.copy = [](const void* s, void* d) {
    CopyFields(ContourLineFields(), *static_cast<const CContourLine*>(s), *static_cast<CContourLine*>(d));
    return true;
  };
  bool ok = VARFAC_RegisterType(VarID_SchemeDM, "SchemeDM", WithMembers<CSchemeDM>(dm, SchemeDMToXml, SchemeDMFromXml));
  // Here and below the call stands before "&& ok", so every type is registered even after an
  // earlier one failed. With ok in front, the first failure would skip the rest.
  ok =
      VARFAC_RegisterType(VarID_SchemeHF, "SchemeHF", WithMembers<CSchemeHF>(hf, SchemeHFToXml, SchemeHFFromXml)) && ok;
  ok = VARFAC_RegisterType(VarID_ContourLine, "ContourLine",
                           WithMembers<CContourLine>(line, ContourToXml, ContourFromXml)) &&
       ok;
  ok = VARFAC_RegisterType(VarID_Climate, "Climate",
                           WithMembers<CClimate>(VarTypeHooksWithCopyTo<CClimate>(), ClimateToXml, ClimateFromXml)) &&
       ok;
  ok = VARFAC_RegisterType(
           VarID_LandType, "LandType",
           WithMembers<CLandType>(VarTypeHooksWithCopyTo<CLandType>(), LandTypeToXml, LandTypeFromXml)) &&
       ok;
  ok = VARFAC_RegisterType(
           VarID_Material, "Material",
           WithMembers<CMaterial>(VarTypeHooksWithCopyTo<CMaterial>(), MaterialToXml, MaterialFromXml)) &&
       ok;
  ok = VARFAC_RegisterType(VarID_VegType, "VegType",
                           WithMembers<CVegType>(VarTypeHooksWithCopyTo<CVegType>(), VegTypeToXml, VegTypeFromXml)) &&
       ok;
  return ok;
}

}  // namespace vorn
