/*
 * Keeps mask definitions as data: copies them, moves them between memory, a variable tree and an
 * XML file, and turns a range rule into a weight. LoadFile reads the XML into a list and hands its
 * first item to LoadVar; SaveFile goes the other way, building a tree with SaveVar and then
 * writing it. SaveFileAs settles the name and leaves the rest to SaveFile. One table of member
 * pointers, kRules, drives copying, loading and saving, so these treat the same four ranges under
 * the same list names.
 */
#include "calc/derived/MaskGen.h"

#include <cstring>

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/Xml.h"
#include "maps/WrapperTable.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

namespace {

// Ties a range member to the name of its list in the variable tree. A range added to the class but
// not to the table below would be neither copied, loaded nor saved.
struct SRuleKey {
  const char* list;
  MaskRange CMaskGen::*rule;
  const char* loadError;
};
const SRuleKey kRules[] = {
    {"AltRange", &CMaskGen::m_AltRange, "CMaskGen::LoadVar error:\r\n - cannot load alt range"},
    {"GradRange", &CMaskGen::m_GradRange, "CMaskGen::LoadVar error:\r\n - cannot load grad range"},
    {"WtableRange", &CMaskGen::m_WtableRange, "CMaskGen::LoadVar error:\r\n - cannot load wtable range"},
    {"SalinRange", &CMaskGen::m_SalinRange, "CMaskGen::LoadVar error:\r\n - cannot load salin range"},
};

}  // namespace

std::string GetMasksFolder() {
  std::string res;
  return ResGetResourcesPath(res) ? ResJoin(res, "Masks") : std::string();
}

bool CMaskGen::CopyTo(CMaskGen* t) const {
  if (!t) {
    ReportError("CMaskGen::CopyTo error:\r\n - invalid handle");
    return false;
  }
  // Stops before the parameter list would be copied onto itself.
  if (t == this) return true;
  t->m_Name = m_Name;
  for (const auto& r : kRules) t->*r.rule = this->*r.rule;
  return t->m_LandTypeParams.CopyList(&m_LandTypeParams);
}

bool CMaskGen::LoadVar(const CVar* var) {
  if (!var) {
    ReportError("CMaskGen::LoadVar error:\r\n - invalid var handle");
    return false;
  }
  const CVarList* l = var->As<CVarList>();
  if (!l) {
    ReportError("CMaskGen::LoadVar error:\r\n - cannot get varlist");
    return false;
  }
  std::string version;
  if (!l->GetValueA("MaskVer", version)) {
    ReportError("CMaskGen::LoadVar error:\r\n - error retrieving mask version");
    return false;
  }
  // The text must match exactly; it is the same "1.0" that SaveVar writes, so the two have to
  // change together.
  if (version != "1.0") {
    ReportErrorF("CMaskGen::LoadVar error:\r\n - this version of Vorn does not support v%s masks", version.c_str());
    return false;
  }
  // Ranges are replaced one after another: when one fails to load, those before it already hold
  // their new values and those after it are untouched.
  for (const auto& r : kRules) {
    const CVarList* rl = l->FindData<CVarList>(r.list);
    if (rl && !LoadMaskRange(rl, &(this->*r.rule))) {
      ReportError(r.loadError);
      return false;
    }
  }
  const CVarList* params = l->FindData<CVarList>("LandTypeParams");
  if (params && !m_LandTypeParams.CopyList(params)) {
    ReportError("CMaskGen::LoadVar error:\r\n - cannot load land type params");
    return false;
  }
  return true;
}

bool CMaskGen::SaveVar(CVar* var) const {
  if (!var) {
    ReportError("CMaskGen::SaveVar error:\r\n - invalid var handle");
    return false;
  }
  CVarList* l = var->As<CVarList>();
  if (!l) {
    ReportError("CMaskGen::SaveVar error:\r\n - cannot get varlist");
    return false;
  }
  // Written first among the entries; LoadVar refuses a list without it.
  l->AddValueT<std::string>("MaskVer", "1.0");
  for (const auto& r : kRules) {
    CVarList* rl = nullptr;
    if (l->CreateData(VarID_varlist, r.list, &rl) && rl) SaveMaskRange(rl, &(this->*r.rule));
  }
  CVarList* params = nullptr;
  if (!l->CreateData(VarID_varlist, "LandTypeParams", &params) || !params) return true;
  if (!params->CopyList(&m_LandTypeParams)) {
    ReportError("CMaskGen::SaveVar error:\r\n - cannot copy land type params");
    return false;
  }
  return true;
}

bool CMaskGen::LoadFile(const std::string& path) {
  if (path.empty()) {
    ReportError("CMaskGen::LoadFile error:\r\n - invalid file name");
    return false;
  }
  // The extension is compared in its two-part form, so a plain "xml" does not pass.
  if (!EqualNoCase(GetExt(path), "mask.xml")) {
    ReportError("CMaskGen::LoadFile error:\r\n - invalid file extension");
    return false;
  }
  CVarList file;
  if (!Vornxml_ReadFile(path, &file)) {
    ReportError("CMaskGen::LoadFile error:\r\n - error loading file");
    return false;
  }
  // The definition is the first item of the file's list, the one SaveFile writes as "MaskInfo";
  // its name is not checked here.
  if (file.GetCount() == 0 || !file.At(0)) {
    ReportError("CMaskGen::LoadFile error:\r\n - error retrieving file data");
    return false;
  }
  if (!LoadVar(file.At(0))) {
    ReportError("CMaskGen::LoadFile error:\r\n - call to LoadVar failed");
    return false;
  }
  // Set only once the load has succeeded, so a failed load leaves the old name in place.
  m_Name = path;
  if (IsAbsolutePath(path)) m_Name = StripDefaultPath(path, GetMasksFolder());
  return true;
}

bool CMaskGen::SaveFile() {
  CVar root;
  if (!root.Create(VarID_varlist, "MaskInfo")) {
    ReportError("CMaskGen::SaveFile error:\r\n - cannot create root var");
    return false;
  }
  if (!SaveVar(&root)) {
    ReportError("CMaskGen::SaveFile error:\r\n - call to SaveVar failed");
    return false;
  }
  if (m_Name.empty()) {
    ReportError("CMaskGen::SaveFile error:\r\n - invalid file name");
    return false;
  }
  const std::string name = ResToSlashes(m_Name);
  // A relative name is taken to lie under the Masks folder; an absolute one is used as it stands.
  const std::string target = IsAbsolutePath(name) ? name : ResJoin(GetMasksFolder(), name);
  if (!Vornxml_WriteFile(target, &root)) {
    ReportErrorF("CMaskGen::SaveFile error:\r\n - call to Vornxml_WriteFile failed for file '%s'", target.c_str());
    return false;
  }
  return true;
}

bool CMaskGen::SaveFileAs(const std::string& path) {
  // SaveFile takes its target from m_Name, so the name must change before the call. It stays
  // changed when the write fails.
  m_Name = path;
  if (IsAbsolutePath(path)) {
    const std::string rel = StripDefaultPath(path, GetMasksFolder());
    // An empty result gives no usable name, so the full path is kept then.
    if (!rel.empty()) m_Name = rel;
  }
  if (!SaveFile()) {
    ReportErrorF("CMaskGen::SaveFileAs error:\r\n - call to SaveFile failed for file '%s'", path.c_str());
    return false;
  }
  return true;
}

// Works out b, the weight of the bounds alone, and then blends it with 1 by Weighting. Without a
// rule the weight is 1, which leaves a product unchanged.
float GetRangeWeight(const MaskRange* r, float x) {
  if (!r) return 1.0f;
  float b = 1.0f;
  if (r->MaxFlag) {
    // The upper ramp falls from 1 at t to 0 at Max. With Max 100 and MaxBevel 20, t is 80 and x =
    // 90 gives 1 - 10 / 20 = 0.5. A bevel of 0 skips the division and makes a hard edge, with Max
    // itself still inside.
    const float t = r->Max - r->MaxBevel;
    if (x > r->Max)
      b = 0.0f;
    else if (r->MaxBevel > 0.0f && x > t)
      b = 1.0f - (x - t) / r->MaxBevel;
  }
  // Takes the place of the upper side's value.
  if (r->MinFlag) {
    // The lower ramp rises from 0 at Min to 1 at t: with Min 10 and MinBevel 5, x = 12 gives 2 / 5
    // = 0.4. From t upwards b keeps what the upper side gave.
    const float t = r->Min + r->MinBevel;
    if (x < r->Min)
      b = 0.0f;
    else if (r->MinBevel > 0.0f && x < t)
      b = (x - r->Min) / r->MinBevel;
  }
  // With Weighting 0.75 and b = 0.5 this is 0.375 + 0.25 = 0.625; with Weighting 0 the rule has no
  // effect.
  return r->Weighting * b + (1.0f - r->Weighting);
}

namespace {

// The library passes the mask as an untyped pointer, so it must point to a CMaskGen; nothing here
// can check that.
bool LoadMaskFile(void* mask, const std::string& path) { return mask && static_cast<CMaskGen*>(mask)->LoadFile(path); }

bool qevfunc_classes_MaskGen_LoadFile(CVar* hRval, CVar* hArgs) {
  const char* fn = "qevfunc_classes_MaskGen_LoadFile";
  auto fail = [fn](const char* why) {
    ReportErrorF("%s error:\r\n - %s", fn, why);
    return false;
  };
  if (!hArgs) return fail("invalid arg list var handle");
  const CVarList* list = hArgs->As<CVarList>();
  if (!list) return fail("cannot get arg list");
  const CVar* item = list->At(0);
  if (!item || !item->IsType(VarID_hvar) || !item->GetDataPtr()) return fail("cannot get mask handle");
  CVar* target = nullptr;
  // The item's data holds a pointer to the variable with the mask, not the mask itself, so the
  // pointer is copied out first.
  std::memcpy(&target, item->GetDataPtr(), sizeof target);
  if (!target) return fail("invalid mask handle");
  CMaskGen* mask = target->As<CMaskGen>();
  if (!mask) {
    std::string type;
    VARFAC_GetTypeStr(target->GetType(), type, false);
    ReportErrorF("%s error:\r\n - cannot get mask generator (type %s/%d encountered)", fn, type.c_str(),
                 int(target->GetType()));
    return false;
  }
  const CVar* nameItem = list->At(1);
  const std::string* name = nameItem ? nameItem->As<std::string>() : nullptr;
  if (!name) return fail("cannot get file name");
  // The outcome of the load goes into hRval. The function's own result says only whether the call
  // could be carried out, so a file that fails to load still returns true.
  const bool loaded = mask->LoadFile(*name);
  if (!hRval || !hRval->SetValue2(VarID_bool, &loaded)) return fail("cannot set rval");
  return true;
}

const SWrapperDef kMaskGenRows[] = {
    {"qevfunc_classes_MaskGen_LoadFile",
     "classes.maskgen.LoadFile",
     {ArgMapOpt("hMaskGen"), ArgText("FileName")},
     nullptr,
     nullptr,
     VarID_bool,
     &qevfunc_classes_MaskGen_LoadFile},
};

}  // namespace

bool InstallMaskGen(CResourceLibrary* library) {
  // A type that is already registered counts as success, so repeated calls do no harm. A null
  // library registers the type alone.
  const bool ok = VARFAC_IsRegistered(VarID_MaskGen) ||
                  VARFAC_RegisterType(VarID_MaskGen, "MaskGen", VarTypeHooksWithCopyTo<CMaskGen>());
  if (library) library->SetMaskFileLoader(&LoadMaskFile);
  return ok;
}

bool RegisterMaskGenFunctions(const char* prefix) {
  constexpr size_t n = std::size(kMaskGenRows);
  static constexpr auto entries = WrapperEntries<kMaskGenRows>(std::make_index_sequence<n>());
  return RegisterWrappers(kMaskGenRows, entries, prefix);
}

}  // namespace vorn
