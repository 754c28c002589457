// Patch files on any bytes, applied to the settings tree of a headless
// application. Each input starts from the same tree.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/VornApp.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "maps/PatchFile.h"
#include "support/FuzzSupport.h"

using namespace vorn;

namespace {

struct SPatchWorld {
  std::unique_ptr<CVornApp> app;
  CVarList pristine;  // the settings tree every input starts from
  std::string path;   // where the input is put for the reader
};

SPatchWorld& World() {
  static SPatchWorld w;
  return w;
}

}  // namespace

void VornFuzzInit() {
  SPatchWorld& w = World();
  w.app = MakeFuzzApp();
  w.app->Settings().SetAppValueT("Local.UI.Zoom", 2.5f);
  w.app->Settings().SetAppValueT("Local.File.MaxMRU", int32_t(8));
  w.app->Settings().SetAppValueT("Local.Language", std::string("en-au"));
  w.pristine.CopyList(&w.app->AppVarList);
  w.path = FuzzScratchDir() + "/input.patch.txt";
}

// Every command form, with values in the text the factory itself writes.
void VornFuzzSeeds(FuzzSeeds& seeds) {
  std::string sets;
  const VarTypeID types[] = {VarID_bool,     VarID_char,     VarID_byte,     VarID_short,     VarID_int,
                             VarID_int64,    VarID_float,    VarID_double,   VarID_string,    VarID_colour,
                             VarID_vector3f, VarID_vector3i, VarID_vector3d, VarID_VarTypeID, VarID_uint};
  int n = 0;
  for (VarTypeID type : types) {
    CVar v;
    if (!v.Create(type, "x")) continue;
    std::string value;
    if (type == VarID_string)
      value = "two words";
    else
      v.ToText(value);
    sets += "set Local.Patch.V" + std::to_string(n++) + " " + VARFAC_TypeName(type) + " \"" + value + "\"\r\n";
  }
  seeds.emplace_back("sets.txt", sets);
  seeds.emplace_back("mixed.txt",
                     "// a comment\n"
                     "SET \"Local.Long Name\" string \"a//b\"\n"
                     "set Local.UI.Zoom float\n"
                     "del Local.File.MaxMRU\n"
                     "del Local.Nothing // only logged\n"
                     "set Local.Deep.A.B.C int 3\n");
  seeds.emplace_back("bom.txt", "\xEF\xBB\xBFset Local.Bom int 1\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SPatchWorld& w = World();
  FuzzWriteFile(w.path, std::string(reinterpret_cast<const char*>(data), size));
  Vornio_LoadPatchFile(w.path.c_str());
  // Back to the same start for the next input.
  {
    std::lock_guard<std::recursive_mutex> guard(w.app->Settings().GetLock());
    w.app->AppVarList.CopyList(&w.pristine);
  }
  w.app->Log().GetEventLog().Clear();
  return 0;
}
