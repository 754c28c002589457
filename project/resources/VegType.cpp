/*
 * Reads a vegetation type from a file, and copies it or writes it as a list of items.
 * LoadVegetationFile checks the path, parses the XML and hands the first item's list to ReadItems,
 * which does the actual decoding. Copying, reading and writing share two tables, one for the text
 * fields and one for the four ranges, while the land type parameters are handled separately and
 * last.
 */
#include "project/resources/VegType.h"

#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Utils.h"
#include "core/Xml.h"
#include "project/resources/ResourceLibrary.h"
#include "project/resources/ResourceUtil.h"

namespace vorn {

namespace {

struct SRangeKey {
  const char* list;
  MaskRange CVegType::*rule;
  const char* message;
};
// Ties each list name to its member, so that CopyTo, ReadItems and WriteItems all loop over the
// same rows; a range added here is covered by all three. The rows also set the writing order.
const SRangeKey kRanges[] = {
    {"AltRange", &CVegType::m_AltRange, "CVegType::LoadVegetationFile error:\r\n - cannot load alt range"},
    {"GradRange", &CVegType::m_GradRange, "CVegType::LoadVegetationFile error:\r\n - cannot load grad range"},
    {"WtableRange", &CVegType::m_WtableRange, "CVegType::LoadVegetationFile error:\r\n - cannot load wtable range"},
    {"SalinRange", &CVegType::m_SalinRange, "CVegType::LoadVegetationFile error:\r\n - cannot load salin range"}};

}  // namespace

// Made on first use, so that no other unit's start-up sees it unmade.
FieldTable<CVegType> VegTypeFields() {
  using VT = CVegType;
  static const SField<VT> kVegTypeFields[] = {
      {"TypeName", &VT::m_TypeName, "", kFieldChain},
      {"Species", &VT::m_Species, "", kFieldChain},
      {"FileName", &VT::m_FileName, "", kFieldNotInFile},
  };
  return kVegTypeFields;
}

bool CVegType::CopyTo(CVegType* t) const {
  if (!t) return false;
  if (t == this) return true;
  CopyFields(VegTypeFields(), *this, *t);
  for (const auto& r : kRanges) t->*r.rule = this->*r.rule;
  // If this last step fails, the target already holds the new fields and ranges.
  return t->m_LandTypeParams.CopyList(&m_LandTypeParams);
}

bool CVegType::ReadItems(const CVarList& items) {
  std::string version;
  if (!items.GetValueA("FileVer", version)) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - error retrieving vegetation file version");
    return false;
  }
  // Tested before any member is touched, so a file of another version leaves the object as it was.
  if (!EqualNoCase(version, "1.0")) {
    ReportErrorF(
        "CVegType::LoadVegetationFile error:\r\n - this version of Vorn does not support v%s "
        "vegetation files",
        version.c_str());
    return false;
  }
  const FieldTable<CVegType> fields = VegTypeFields();
  const SFieldsRead read = ReadFields(fields, items, *this);
  if (!read.Has(fields, "TypeName")) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - cannot get type name");
    return false;
  }
  if (!read.Has(fields, "Species")) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - cannot get species");
    return false;
  }
  for (const auto& r : kRanges) {
    // A missing list is no error and the range keeps its present value, which on a reused object
    // is the earlier one. A list that is there but cannot be read ends the loading.
    const CVarList* l = items.FindData<CVarList>(r.list);
    if (l && !LoadMaskRange(l, &(this->*r.rule))) {
      ReportError(r.message);
      return false;
    }
  }
  if (const CVarList* params = items.FindData<CVarList>("LandTypeParams"))
    if (!m_LandTypeParams.CopyList(params)) return false;
  return true;
}

bool CVegType::WriteItems(CVarList& items) const {
  bool ok = items.AddValueT<std::string>("FileVer", "1.0") && WriteFields(VegTypeFields(), *this, items);
  for (const auto& r : kRanges) {
    CVarList* l = nullptr;
    // After a failure ok short-circuits the remaining steps, so l is used only once its list was
    // made; items may be left partly filled.
    ok = ok && items.CreateData(VarID_varlist, r.list, &l) && SaveMaskRange(l, &(this->*r.rule));
  }
  CVarList* params = nullptr;
  ok = ok && items.CreateData(VarID_varlist, "LandTypeParams", &params) && params->CopyList(&m_LandTypeParams);
  return ok;
}

bool CVegType::LoadVegetationFile(const std::string& path) {
  if (path.empty()) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - invalid file name");
    return false;
  }
  if (!EqualNoCase(GetExt(path), "veg.xml")) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - invalid file extension");
    return false;
  }
  CVarList file;
  if (!Vornxml_ReadFile(path, &file)) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - error loading file");
    return false;
  }
  // Only the first item counts, and it must be a list; an empty file ends in the same error.
  const CVarList* items = file.GetCount() > 0 ? file.At(0)->As<CVarList>() : nullptr;
  if (!items) {
    ReportError("CVegType::LoadVegetationFile error:\r\n - error retrieving file data");
    return false;
  }
  if (!ReadItems(*items)) return false;
  // Set only after a successful read, so a failed load keeps the earlier name. A relative path is
  // stored as given; an absolute one is first put through StripDefaultPath with the vegetation
  // folder.
  m_FileName = path;
  if (IsAbsolutePath(path)) m_FileName = StripDefaultPath(path, ResGetVegetationFolder());
  return true;
}

}  // namespace vorn
