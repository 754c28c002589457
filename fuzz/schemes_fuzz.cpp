// schemes.ini on any bytes, read into the design-map schemes beside the
// built-in ones. What it reads must write, read back and write again to the
// same text.
#include <string>

#include "core/Var.h"
#include "core/VarList.h"
#include "project/resources/ResourceTypes.h"
#include "project/resources/Scheme.h"
#include "project/resources/SchemeFile.h"
#include "support/FuzzSupport.h"

using namespace vorn;

void VornFuzzInit() { RegisterResourceTypes(); }

namespace {

// The "Display" list with the built-in schemes, as at start-up.
struct SDisplay {
  CVar var;
  CVarList* dm = nullptr;
  SDisplay() {
    var.Create(VarID_varlist, "Display");
    CVarList* display = var.As<CVarList>();
    if (display && MakeDefaultSchemes(*display)) dm = display->FindData<CVarList>("Schemes.DM");
  }
};

std::string WithCRLF(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

// The file the program writes for a few user schemes, in its CR LF form and
// as the writer gives it.
void VornFuzzSeeds(FuzzSeeds& seeds) {
  VornFuzzInit();
  SDisplay d;
  if (!d.dm) return;
  seeds.emplace_back("empty.ini", WithCRLF(FormatSchemesIni(*d.dm)));
  int n = 0;
  for (const char* name : {"Alpine", "Two words", "Sea:level"}) {
    CSchemeDM* s = nullptr;
    if (!d.dm->CreateData(VarID_SchemeDM, name, &s) || !s) continue;
    s->m_Name = name;
    for (const auto& layer : kSchemeLayerNames) {
      SSchemeLayer& l = s->m_Layers[layer.slot];
      l.schemeId = (layer.slot + n) % 5;
      l.r = 10 * layer.slot;
      l.g = 255 - layer.slot;
      l.b = n;
      l.logPalette = uint8_t(layer.slot % 2);
      l.overlayMode = layer.slot % 3;
      l.textFlag = uint8_t((layer.slot + n) % 2);
      l.textPriority = layer.slot % 4;
    }
    ++n;
  }
  const std::string text = FormatSchemesIni(*d.dm);
  seeds.emplace_back("schemes.ini", WithCRLF(text));
  seeds.emplace_back("schemes_lf.ini", text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SDisplay first;
  VORN_FUZZ_CHECK(first.dm != nullptr);
  ParseSchemesIni(text, *first.dm);
  const std::string written = FormatSchemesIni(*first.dm);
  SDisplay second;
  ParseSchemesIni(WithCRLF(written), *second.dm);
  VORN_FUZZ_CHECK(FormatSchemesIni(*second.dm) == written);
  return 0;
}
