// The XML reader on any bytes. A text it reads must write, read back and
// write again to the same bytes.
#include <algorithm>
#include <string>

#include "core/BufferWrap.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "maps/WaterBody.h"
#include "support/FuzzSupport.h"

using namespace vorn;

// The water body type comes from maps/, not core/, so it is registered before the first input or
// seed uses it.
void VornFuzzInit() { RegisterWaterBodyType(); }

namespace {
// Lets the round trip ignore CR LF against LF: "a\r\nb" and "a\nb" both become "a\nb", while any
// other difference remains.
std::string WithoutCR(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}
}  // namespace

void VornFuzzSeeds(FuzzSeeds& seeds) {
  // Seed mode exits before LLVMFuzzerInitialize reaches its own VornFuzzInit call, and the "lake"
  // value below needs the type.
  VornFuzzInit();
  auto add = [&](const char* name, const CVar& root) {
    std::string text;
    if (Vornxml_WriteString(&root, text)) seeds.emplace_back(name, text);
  };
  CVar all;
  all.Create(VarID_varlist, "Root");
  CVarList& l = *all.As<CVarList>();
  l.Create(VarID_void, "v");
  l.SetValueA("b", true);
  l.SetValueA("c", 'q');
  l.SetValueA("u8", uint8_t(200));
  l.SetValueA("s8", int8_t(-100));
  l.SetValueA("s16", int16_t(-30000));
  l.SetValueA("u16", uint16_t(60000));
  l.SetValueA("i", int32_t(-7));
  // Above the int32_t maximum of 2147483647, so this value covers the unsigned path.
  l.SetValueA("u", uint32_t(4000000000u));
  l.SetValueA("i64", int64_t(-1234567890123));
  l.SetValueA("f", 0.5f);
  l.SetValueA("d", 1e-7);
  // Markup characters and a CR LF in one string: the text survives only if they are escaped.
  l.SetValueA("s", std::string("line one\r\nline <two> & \"three\""));
  l.SetValueA("col", ColourRGB{255, 0, 128});
  l.SetValueA("v3c", Vector3c{-1, 2, 3});
  l.SetValueA("v3i", Vector3i{-1, 200000, 3});
  l.SetValueA("v3f", Vector3f{1.5f, -2.f, 0.25f});
  l.SetValueA("v3d", Vector3d{0.5, 1e10, -3});
  // SetItemValueA takes the type code beside a pointer to the value. SetValueA would see just an
  // int32_t in id and code.
  int32_t id = VarID_filesel;
  l.SetItemValueA("vid", VarID_VarTypeID, &id);
  int32_t code = 50;
  l.SetItemValueA("mid", VarID_mapid, &code);
  CBufferWrap* b = nullptr;
  l.CreateData(VarID_buffer, "buf", &b);
  b->Init(3, 2);
  // The bytes become 1, 41, 81, 121, 161 and 201, all different, so a lost or swapped one shows.
  for (int i = 0; i < 6; ++i) static_cast<uint8_t*>(b->GetPtr())[i] = uint8_t(i * 40 + 1);
  CFileSelector* f = nullptr;
  l.CreateData(VarID_filesel, "fs", &f);
  f->FileName = "sub/x.raw";
  f->DefaultDir = "/data";
  CDirSelector* d = nullptr;
  l.CreateData(VarID_dirsel, "ds", &d);
  d->Path = "/home/user/Vorn";
  CComboSelector* c = nullptr;
  l.CreateData(VarID_combosel, "cs", &c);
  c->Options = "a|b|c";
  c->Selection = "b";
  CWaterBody* w = nullptr;
  l.CreateData(VarID_WaterBody, "lake", &w);
  w->Name = "Mere <of> \"Reeds\" & co";
  w->WaterLevel = -2.125f;
  l.SetValueA("nested.deeper.x", int32_t(1));
  l.Create(VarID_int, "");
  add("every_type.xml", all);

  CVar local;
  local.Create(VarID_varlist, "Local");
  local.As<CVarList>()->SetValueA("Language", std::string("en-au"));
  local.As<CVarList>()->SetValueA("UI.View.Zoom", 2.5f);
  add("settings.xml", local);

  CVar deep;
  deep.Create(VarID_varlist, "d");
  CVarList* at = deep.As<CVarList>();
  // Each turn moves into the list just made, so the leaf ends up inside 40 lists nested under the
  // root.
  for (int i = 0; i < 40; ++i) {
    CVar* sub = nullptr;
    at->Create(VarID_varlist, "l", &sub);
    at = sub->As<CVarList>();
  }
  at->SetValueA("leaf", std::string("x"));
  add("deep.xml", deep);

  CVar text;
  text.Create(VarID_string, "note");
  text.Set(std::string("<!-- not a comment -->\r\n&amp; <br/>"));
  std::string written;
  // The written note also serves as the base of comments.xml. There, cutting out <!--x--> leaves
  // <! and --y--> side by side, which together read as a new comment, <!--y-->.
  if (Vornxml_WriteString(&text, written)) {
    seeds.emplace_back("string.xml", written);
    // Comments where the writer puts none, halves that join when cut.
    seeds.emplace_back("comments.xml", "<!-- c -->" + written.substr(0, 40) + "<!<!--x-->--y-->" + written.substr(40));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built with an explicit length, so a zero byte in the input does not end the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CVarList read;
  // Refusing a text is a valid outcome. The checks below apply to accepted texts only.
  if (!Vornxml_ReadString(text, &read)) return 0;
  // An XML document has one root element, so a successful read must leave exactly one item.
  VORN_FUZZ_CHECK(read.GetCount() == 1);
  std::string first;
  // The comparison starts from the writer's own form, not from the input, whose spacing and
  // comments may differ.
  VORN_FUZZ_CHECK(Vornxml_WriteString(read.At(0), first));
  CVarList again;
  VORN_FUZZ_CHECK(Vornxml_ReadString(first, &again));
  VORN_FUZZ_CHECK(again.GetCount() == 1);
  std::string second;
  VORN_FUZZ_CHECK(Vornxml_WriteString(again.At(0), second));
  // Member strings written as held (file and combo selectors) keep a CR LF
  // they hold, which reads back as LF: the one change a round trip may make.
  if (second != first) VORN_FUZZ_CHECK(WithoutCR(second) == WithoutCR(first));
  return 0;
}
