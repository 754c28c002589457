/*
 * Builds the stock display schemes and turns design-map schemes into schemes.ini text and back.
 * MakeDefaultSchemes fills the HF and DM lists from constant tables and marks the design-map
 * schemes as built in; FormatSchemesIni passes over schemes so marked and writes the rest.
 * ParseSchemesIni reads the text through a cursor that only moves forward, so order carries the
 * meaning: a scheme type must come before a scheme name, and a layer name before the values that
 * belong to it.
 */
#include "project/resources/SchemeFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/VarList.h"
#include "project/resources/ResourceUtil.h"
#include "project/resources/Scheme.h"

namespace vorn {

namespace {

// One row sets one slot. logAndText sets two flags at once: slot 7 has it in both tables and so
// gets logPalette 1 and textFlag 1, while textPriority stays 0.
struct SBuiltInLayer {
  int slot;
  int id, r, g, b;
  bool logAndText;
};
// Values of the two built-in design-map schemes; unlisted slots stay 0.
const SBuiltInLayer kDefaultScheme[] = {
    {0, 2, 128, 128, 128, false}, {1, 1, 0, 0, 128, false}, {2, 2, 128, 0, 0, false}, {3, 2, 128, 0, 0, false},
    {4, 2, 128, 0, 0, false},     {7, 2, 0, 0, 180, true},  {8, 41, 0, 0, 0, false},  {9, 40, 0, 0, 0, false},
    {10, 40, 0, 0, 0, false},     {11, 40, 0, 0, 0, false}, {12, 40, 0, 0, 0, false}, {13, 40, 0, 0, 0, false},
    {14, 40, 0, 0, 0, false},     {15, 40, 0, 0, 0, false}};
const SBuiltInLayer kClassicScheme[] = {{0, 2, 0, 200, 0, false}, {1, 1, 0, 0, 128, false}, {2, 2, 150, 0, 0, false},
                                        {3, 2, 150, 0, 0, false}, {4, 2, 150, 0, 0, false}, {7, 2, 0, 0, 180, true},
                                        {9, 40, 0, 0, 0, false},  {10, 40, 0, 0, 0, false}, {11, 40, 0, 0, 0, false},
                                        {12, 40, 0, 0, 0, false}, {13, 40, 0, 0, 0, false}, {14, 40, 0, 0, 0, false},
                                        {15, 40, 0, 0, 0, false}};

// single decides where value goes: {true, 100, ...} sets m_Level to 100, while {false, 200, ...}
// sets m_Interval to 200 and leaves m_Level at 0.
struct SBuiltInLine {
  bool single;
  float value;  // altitude of a single line, else the interval
  int r, g, b;
  bool additive;
};
// The order is one of priority, since the first line that hits a pixel colours it. A multiple of
// 1000 is also one of 200 and of 20, so the coarser interval must stand first to show its own
// colour.
const SBuiltInLine kDefaultContours[] = {{true, 0, 220, 0, 0, false},    {false, 1000, 100, 100, -100, true},
                                         {false, 200, 30, 30, 30, true}, {true, 100, 0, 220, 0, false},
                                         {true, -100, 0, 0, 220, false}, {false, 20, -10, -10, -10, true}};

// The item of that name and type in list, made when missing.
template <class T>
T* FreshItem(CVarList& list, const char* name, VarTypeID type) {
  // An existing item is deleted, not reused, so the caller starts from a newly created object and
  // edits to the old one are lost.
  int index = list.FindItemA(name);
  if (index >= 0) list.DeleteItemI(index);
  T* data = nullptr;
  return list.CreateData(type, name, &data) ? data : nullptr;
}

void FillDM(CSchemeDM& s, const char* name, const SBuiltInLayer* layers, size_t count) {
  // Starting from an empty scheme clears the slots that have no row, such as 5 and 6.
  s = CSchemeDM();
  s.m_Name = name;
  s.m_BuiltIn = true;
  for (size_t i = 0; i < count; ++i) {
    SSchemeLayer& l = s.m_Layers[layers[i].slot];
    l.schemeId = layers[i].id;
    l.r = layers[i].r;
    l.g = layers[i].g;
    l.b = layers[i].b;
    l.logPalette = l.textFlag = layers[i].logAndText ? 1 : 0;
  }
}

}  // namespace

bool MakeDefaultSchemes(CVarList& display) {
  CVarList* schemes = nullptr;
  // Lists that exist are kept along with the other schemes in them; only the items with the
  // built-in names are replaced below.
  if (!display.GetOrCreateDataEx(VarID_varlist, "Schemes", &schemes) || !schemes) {
    ReportError("CVornApp::InitDefaultSchemes error:\r\n - cannot get 'Display.Schemes' list from app");
    return false;
  }
  CVarList* hfList = nullptr;
  CVarList* dmList = nullptr;
  if (!schemes->GetOrCreateData(VarID_varlist, "HF", &hfList) ||
      !schemes->GetOrCreateData(VarID_varlist, "DM", &dmList)) {
    ReportError("CVornApp::InitDefaultSchemes error:\r\n - cannot get 'Display.Schemes' list from app");
    return false;
  }
  // The rows leave m_Enabled and the altitude limits at their defaults, so each line is on from
  // -1e10 to 1e10. A scheme that cannot be created is skipped, and the result still tells only
  // that the lists exist.
  if (CSchemeHF* hf = FreshItem<CSchemeHF>(*hfList, "Default Scheme", VarID_SchemeHF)) {
    for (const auto& def : kDefaultContours) {
      CContourLine* line = hf->AddContourLine();
      if (!line) break;
      line->m_Single = def.single;
      (def.single ? line->m_Level : line->m_Interval) = def.value;
      line->m_R = def.r;
      line->m_G = def.g;
      line->m_B = def.b;
      line->m_Additive = def.additive ? 1 : 0;
    }
  }
  if (CSchemeDM* s = FreshItem<CSchemeDM>(*dmList, "Default Scheme", VarID_SchemeDM))
    FillDM(*s, "Default Scheme", kDefaultScheme, std::size(kDefaultScheme));
  if (CSchemeDM* s = FreshItem<CSchemeDM>(*dmList, "Classic Scheme", VarID_SchemeDM))
    FillDM(*s, "Classic Scheme", kClassicScheme, std::size(kClassicScheme));
  return true;
}

std::string FormatSchemesIni(const CVarList& dmSchemes) {
  std::string out = "Vorn Display Scheme Index\nVersion:\tRelease 2.3\n";
  // The scheme type heading is written only when a user scheme follows it; with none, the text
  // ends after the version line.
  bool any = false;
  for (CVar* v : dmSchemes)
    if (const CSchemeDM* s = v->As<CSchemeDM>(); s && !s->m_BuiltIn) any = true;
  if (!any) return out;
  out += "\n\nScheme type:\tDM";
  for (CVar* v : dmSchemes) {
    const CSchemeDM* s = v->As<CSchemeDM>();
    if (!s || s->m_BuiltIn) continue;
    out += StrFormat("\n\nScheme name:\t%s", s->m_Name.c_str());
    for (const auto& n : kSchemeLayerNames) {
      const SSchemeLayer& l = s->m_Layers[n.slot];
      // A layer with neither a scheme ID nor the text flag is left out whole. One with the flag
      // alone gets no colour or overlay lines.
      if (l.schemeId == 0 && !l.textFlag) continue;
      out += StrFormat("\n\nLayer name:\t%s", n.name);
      if (l.schemeId != 0) {
        out += StrFormat("\nLayer scheme ID:\t%d", l.schemeId);
        // Zero needs no line, because a layer being read starts at 0: the colour 0, 200, 0 gives
        // only the line for g.
        if (l.r > 0) out += StrFormat("\nr:\t%d", l.r);
        if (l.g > 0) out += StrFormat("\ng:\t%d", l.g);
        if (l.b > 0) out += StrFormat("\nb:\t%d", l.b);
        if (l.logPalette) out += "\nLog palette:\tTRUE";
        out += StrFormat("\nOverlay mode:\t%d", l.overlayMode);
      }
      if (l.textFlag) {
        out += "\nText flag:\tTRUE";
        if (l.textPriority > 0) out += StrFormat("\nText priority:\t%d", l.textPriority);
      }
    }
  }
  return out;
}

namespace {

// The text-file readers of the key and token primitives, over a string.
class CTextCursor {
 public:
  explicit CTextCursor(const std::string& text) : m_text(text) {}
  bool AtEnd() const { return m_pos >= m_text.size(); }
  // Up to ':' or a line end (consumed, not kept); 0 at the end.
  size_t ReadUntil(std::string& out) {
    out.clear();
    size_t start = m_pos;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == ':' || c == '\r' || c == '\n') break;
      out += c;
    }
    // The count includes the terminator, so a blank line gives an empty key but 1. That leaves 0
    // to mean the end of the text, on which the parser's loop stops.
    return m_pos - start;
  }
  // One blank-separated or quoted token; consumes the blank or line end
  // after it.
  std::string ReadWord() {
    std::string out;
    bool quoted = false, started = false;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == '"') {
        // A closing quote ends the token at once and leaves the line end after it unread. The next
        // ReadUntil then gives an empty key, which the parser skips.
        if (quoted) break;
        quoted = started = true;
        continue;
      }
      if (c == ' ' || c == '\t') {
        if (quoted)
          out += c;
        else if (started)
          break;
        continue;
      }
      if (c == '\r' || c == '\n') {
        // A line end closes even a quoted token, so an unclosed quote cannot run on into the
        // following lines.
        if (quoted || started) break;
        continue;
      }
      started = true;
      out += c;
    }
    return out;
  }
  // The rest of the line, trimmed of blanks at both ends. A name is a C
  // string everywhere after this: it ends at a NUL byte, as the writer and
  // every lookup would end it.
  std::string ReadLine() {
    std::string out;
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos++];
      if (c == '\r' || c == '\n') break;
      out += c;
    }
    out.resize(std::strlen(out.c_str()));
    size_t b = out.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = out.find_last_not_of(" \t");
    return out.substr(b, e - b + 1);
  }

 private:
  // Held by reference, so the text must outlive the cursor.
  const std::string& m_text;
  size_t m_pos = 0;
};

bool IsKey(const std::string& key, const char* name) { return EqualNoCase(key, name); }

}  // namespace

void ParseSchemesIni(const std::string& text, CVarList& dmSchemes) {
  CTextCursor in(text);
  bool dmMode = false;
  CSchemeDM* scheme = nullptr;
  SSchemeLayer* layer = nullptr;
  // A scheme the list refused; the values after it land here and are
  // dropped with it.
  std::unique_ptr<CVar> scratch;
  std::string key;
  while (in.ReadUntil(key) > 0) {
    if (key.empty()) continue;
    if (IsKey(key, "Scheme Type")) {
      scheme = nullptr;
      layer = nullptr;
      if (in.ReadWord() == "DM") dmMode = true;
      continue;
    }
    if (!dmMode) {
      // Skips the preamble. The title has no colon, so its key ends at the line break and this
      // call takes the whole version line after it.
      in.ReadLine();
      continue;
    }
    if (IsKey(key, "Scheme Name")) {
      scheme = nullptr;
      layer = nullptr;
      auto var = std::make_unique<CVar>();
      CSchemeDM* data = nullptr;
      if (!var->Create(VarID_SchemeDM, "CSchemeDM") || !var->GetData(&data) || !data) {
        ReportError("CVornApp::LoadSchemesIni error\r\n - Cannot create new DM scheme");
        return;
      }
      data->m_Name = in.ReadLine();
      var->Rename(data->m_Name);
      // Once added, the variable belongs to the list, so the pointer is released. data stays valid
      // either way, as the list or scratch keeps its variable alive; scheme is cleared above
      // before a later refusal can free the old scratch.
      if (dmSchemes.Add(var.get())) {
        var.release();
      } else {
        scratch = std::move(var);
      }
      scheme = data;
      continue;
    }
    if (IsKey(key, "Layer name")) {
      int slot = SchemeLayerSlot(in.ReadWord().c_str());
      layer = (scheme && slot >= 0) ? &scheme->m_Layers[slot] : nullptr;
      continue;
    }
    // For a known key with a current layer exactly one of these is set, and it decides whether the
    // word is read as a number or as TRUE.
    int32_t* intField = nullptr;
    uint8_t* flagField = nullptr;
    bool valueKey = true;
    if (IsKey(key, "Layer scheme ID"))
      intField = layer ? &layer->schemeId : nullptr;
    else if (IsKey(key, "r"))
      intField = layer ? &layer->r : nullptr;
    else if (IsKey(key, "g"))
      intField = layer ? &layer->g : nullptr;
    else if (IsKey(key, "b"))
      intField = layer ? &layer->b : nullptr;
    else if (IsKey(key, "Overlay mode"))
      intField = layer ? &layer->overlayMode : nullptr;
    else if (IsKey(key, "Text priority"))
      intField = layer ? &layer->textPriority : nullptr;
    else if (IsKey(key, "Log palette"))
      flagField = layer ? &layer->logPalette : nullptr;
    else if (IsKey(key, "Text flag"))
      flagField = layer ? &layer->textFlag : nullptr;
    else
      valueKey = false;
    if (!valueKey) {
      ReportErrorF("CVornApp::LoadSchemesIni error:\r\n - unrecognised string '%s'", key.c_str());
      continue;
    }
    if (!scheme || !layer) continue;  // value left unread: it is read as the next key
    if (intField) *intField = std::atoi(in.ReadWord().c_str());
    if (flagField) *flagField = EqualNoCase(in.ReadWord(), "TRUE") ? 1 : 0;
  }
}

}  // namespace vorn
