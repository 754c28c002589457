// A pane declared by its field table alone: the base gives it its defaults,
// presets, the project settings it starts from and the settings its commit
// writes, with nothing written per field.
#include <gtest/gtest.h>

#include "core/Xml.h"
#include "core/settings/SettingsTree.h"
#include "wizard/PaneValue.h"
#include "wizard/TwoRowPane.h"
#include "wizard/WizardCalls.h"
#include "wizard/WizardPane_Water.h"
#include "wizard/WizardTestUtil.h"

namespace vorn {
namespace {

TEST_F(WizardTest, ATwoRowPaneTakesItsDefaultsAndProjectSettingsFromItsTable) {
  {
    CTwoRowPane fresh;
    EXPECT_TRUE(fresh.m_flag);
    EXPECT_EQ(fresh.m_level, 2.5f);
  }
  // The project's settings win over the defaults; one of another type is
  // passed over.
  ASSERT_TRUE(group->SetSetting<bool>("Two.FlagSetting", false));
  ASSERT_TRUE(group->SetSetting<int32_t>("Two.Row.Level", 7));
  CTwoRowPane pane;
  EXPECT_FALSE(pane.m_flag);
  EXPECT_EQ(pane.m_level, 2.5f);
  group->DelGroupSetting("Two.Row.Level");
  ASSERT_TRUE(group->SetSetting<float>("Two.Row.Level", 7.f));
  CTwoRowPane again;
  EXPECT_EQ(again.m_level, 7.f);
}

TEST_F(WizardTest, ATwoRowPaneSavesAndLoadsPresetsByItsPresetKeys) {
  CTwoRowPane pane;
  pane.m_flag = false;
  pane.m_level = 4.f;
  ASSERT_TRUE(pane.SavePreset("Mine"));
  CVarList* presets = nullptr;
  ASSERT_TRUE(pane.GetPresetList(&presets));
  std::string bytes;
  ASSERT_TRUE(Vornxml_WriteString(presets->Find("Mine"), bytes));
  EXPECT_NE(bytes.find("Flag"), std::string::npos);
  EXPECT_EQ(bytes.find("Two."), std::string::npos) << bytes;
  const CVarList* mine = presets->FindData<CVarList>("Mine");
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(mine->GetCount(), 2);
  EXPECT_EQ(mine->At(0)->GetName(), "Flag");
  EXPECT_EQ(mine->At(1)->GetName(), "Level");

  CTwoRowPane other;
  EXPECT_TRUE(other.m_flag);
  ASSERT_TRUE(other.LoadPreset("Mine"));
  EXPECT_FALSE(other.m_flag);
  EXPECT_EQ(other.m_level, 4.f);
  EXPECT_FALSE(other.LoadPreset("Missing"));
  // Saving again replaces the preset's items.
  other.m_level = 1.f;
  ASSERT_TRUE(other.SavePreset("Mine"));
  EXPECT_EQ(presets->FindData<CVarList>("Mine")->GetCount(), 2);
  // "Default" is what a new pane starts from.
  ASSERT_TRUE(other.SavePreset("Default"));
  CTwoRowPane third;
  EXPECT_FALSE(third.m_flag);
  EXPECT_EQ(third.m_level, 1.f);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST_F(WizardTest, ATwoRowPaneCommitsItsRowsBySettingsKey) {
  CWizardDlg wizard;
  wizard.m_progName = "TwoRowWizard";
  wizard.SetFirstPane(kFakePaneType);
  wizard.Start(nullptr);
  CTwoRowPane pane;
  pane.m_wizard = &wizard;
  pane.m_level = 9.f;
  pane.Commit();
  CQuillProgram* program = nullptr;
  CQuillBlock* main = nullptr;
  ASSERT_TRUE(GetQuillEngine()->GetProgram("TwoRowWizard", &program) && program->GetBlock("main", &main));
  bool flag = false;
  float level = 0.f;
  EXPECT_TRUE(main->GetValueA("Settings.Two.FlagSetting", flag));
  EXPECT_TRUE(main->GetValueA("Settings.Two.Row.Level", level));
  EXPECT_TRUE(flag);
  EXPECT_EQ(level, 9.f);
  const CVarList* two = main->FindData<CVarList>("Settings.Two");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->At(0)->GetName(), "FlagSetting");
  wizard.Abandon();
}

// The flooding pane takes no preset at construction, and says so when the
// preset list is missing on a load.
TEST_F(WizardTest, TheFloodingPaneStartsFromItsDefaultsAndTheProject) {
  CWizardPane_WaterFlood saved;
  SetPaneValue(saved, "ClearFlag", true);
  SetPaneValue(saved, "WplaneLevel", 12.f);
  ASSERT_TRUE(saved.SavePreset("Default"));
  ASSERT_TRUE(group->SetSetting<float>("WM.FloodAll.WplaneLevel", 3.f));
  CWizardPane_WaterFlood fresh;
  EXPECT_FALSE(PaneValue<bool>(fresh, "ClearFlag"));
  EXPECT_EQ(PaneValue<float>(fresh, "WplaneLevel"), 3.f);
  EXPECT_EQ(fresh.WplaneType(), 10);
  EXPECT_TRUE(PaneValue<bool>(fresh, "WplaneFlag")) << "no design map: the water plane";
  ASSERT_TRUE(fresh.LoadPreset("Default"));
  EXPECT_TRUE(PaneValue<bool>(fresh, "ClearFlag"));
  EXPECT_EQ(PaneValue<float>(fresh, "WplaneLevel"), 12.f);

  fresh.m_presetKey.clear();
  EXPECT_FALSE(fresh.LoadPreset("Default"));
  EXPECT_TRUE(rec->HasError("CWizardPane_WaterFlood::LoadPreset error:\r\n - cannot retrieve presets list"));
  EXPECT_FALSE(fresh.SavePreset("Default"));
  EXPECT_TRUE(rec->HasError("CWizardPane_WaterFlood::SavePreset error:\r\n - cannot retrieve presets list"));
  saved.DeletePreset("Default");
}

// The rows' keys of each kind, with the file key beside them.
struct SKeyed {
  bool b = false;
  float f = 0.f;
  int32_t i = 0;
};
const SField<SKeyed> kKeyed[] = {
    {.key = "B", .member = &SKeyed::b, .def = true, .presetKey = "bp"},
    {.member = &SKeyed::f, .def = 1, .settingsKey = "S.f"},
    {.key = "I", .member = &SKeyed::i, .def = int32_t(3), .presetKey = "ip", .settingsKey = "S.i"},
};

TEST(FieldKeysTest, EachKindOfKeyWritesAndReadsItsOwnRows) {
  const FieldTable<SKeyed> table(kKeyed);
  SKeyed obj;
  SetFieldDefaults(table, obj);
  EXPECT_TRUE(obj.b);
  EXPECT_EQ(obj.f, 1.f);
  EXPECT_EQ(obj.i, 3);
  const struct {
    EFieldKey by;
    std::vector<std::string> names;
  } cases[] = {{EFieldKey::File, {"B", "I"}}, {EFieldKey::Preset, {"bp", "ip"}}, {EFieldKey::Settings, {"S"}}};
  for (const auto& c : cases) {
    CVarList list;
    ASSERT_TRUE(PutFieldsBy(table, obj, list, c.by));
    std::vector<std::string> names;
    for (CVar* v : list) names.push_back(v->GetName());
    EXPECT_EQ(names, c.names);
    SKeyed back;
    const SFieldsRead read = GetFieldsBy(table, list, back, c.by);
    for (size_t r = 0; r < table.size(); ++r) EXPECT_EQ(read.rows[r], FieldKey(table[r], c.by) != nullptr);
  }
  CVarList wrong;
  wrong.SetValueA<int32_t>("bp", 0);
  SKeyed kept;
  kept.b = true;
  EXPECT_FALSE(GetFieldsBy(table, wrong, kept, EFieldKey::Preset).rows[0]);
  EXPECT_TRUE(kept.b);
}

// A type that keeps values in a struct it derives from and in a vector.
struct SInner {
  bool on = false;
  int32_t n = 0;
};
struct SWide : SInner {
  static constexpr bool kWideFields = true;
  Vector3f v{};
  float plain = 0.f;
};
const SField<SWide> kWide[] = {
    {.key = "N", .member = &SWide::n, .def = int32_t(7), .presetKey = "n", .settingsKey = "W.N",
     .settingsWhen = [](const SWide& w) { return w.on; }, .settingsRank = 3},
    {.key = "V", .member = &SWide::v, .def = Vector3f{1.f, 2.f, 3.f}, .presetKey = "v", .settingsKey = "W.V",
     .settingsRank = 1},
    {.key = "On", .member = &SWide::on, .def = true, .presetKey = "on", .settingsKey = "W.On",
     .settingsRank = 2},
    {.key = "P", .member = &SWide::plain, .def = 0.5f},
};

std::vector<std::string> Names(const CVarList& list) {
  std::vector<std::string> names;
  for (const CVar* v : list) names.push_back(v->GetName() + ":" + std::to_string(v->GetType()));
  return names;
}

// The other types' rows keep the member kinds their visitors know.
static_assert(std::variant_size_v<FieldMember<SKeyed>> == 8);
static_assert(std::variant_size_v<FieldMember<SWide>> == 9);
static_assert(std::is_same_v<FieldMember<SKeyed>, field_detail::NarrowMember<SKeyed>>);

TEST(FieldKeysTest, RowsReachABasesMembersAndAVector) {
  const FieldTable<SWide> table(kWide);
  SWide obj;
  SetFieldDefaults(table, obj);
  EXPECT_EQ(obj.n, 7);
  EXPECT_TRUE(obj.on);
  EXPECT_EQ(obj.v.y, 2.f);
  for (const auto& f : table) EXPECT_TRUE(FieldAtDefault(f, obj)) << f.key;

  // The file: table order, the vector with its own type id.
  CVarList file;
  ASSERT_TRUE(WriteFields(table, obj, file));
  EXPECT_EQ(Names(file), (std::vector<std::string>{"N:7", "V:14", "On:3", "P:9"}));
  SWide back;
  back.n = 1;
  back.v = {9.f, 9.f, 9.f};
  const SFieldsRead read = ReadFields(table, file, back);
  EXPECT_TRUE(read.Has(table, "V"));
  EXPECT_EQ(back.n, 7);
  EXPECT_EQ(back.v.z, 3.f);
  SWide copy;
  CopyFields(table, back, copy);
  EXPECT_TRUE(copy.on);
  EXPECT_EQ(copy.v.x, 1.f);

  // The settings: by rank, and the nested number only while on is set.
  const struct {
    bool on;
    std::vector<std::string> names;
  } cases[] = {{true, {"V:14", "On:3", "N:7"}}, {false, {"V:14", "On:3"}}};
  for (const auto& c : cases) {
    obj.on = c.on;
    CVarList settings;
    ASSERT_TRUE(PutFieldsBy(table, obj, settings, EFieldKey::Settings));
    const CVarList* w = settings.FindData<CVarList>("W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Names(*w), c.names) << c.on;
  }
  // The preset keeps the table's order and every row with a preset key.
  CVarList preset;
  ASSERT_TRUE(PutFieldsBy(table, obj, preset, EFieldKey::Preset));
  EXPECT_EQ(Names(preset), (std::vector<std::string>{"n:7", "v:14", "on:3"}));

  // Reading by settings key: a value of another type is passed over, and
  // the rows read are found by that key.
  CVarList project;
  project.SetValueA<float>("W.N", 4.f);
  project.SetValueA<Vector3f>("W.V", Vector3f{4.f, 5.f, 6.f});
  SWide started;
  const SFieldsRead got = GetFieldsBy(table, project, started, EFieldKey::Settings);
  EXPECT_EQ(started.n, 0);
  EXPECT_EQ(started.v.y, 5.f);
  EXPECT_TRUE(got.HasBy(table, EFieldKey::Settings, "W.V"));
  EXPECT_FALSE(got.HasBy(table, EFieldKey::Settings, "W.N"));
}

// A list kept whole: a preset holds its items and is read whole; the
// project's settings, perhaps older, replace only the items they hold.
struct SLists {
  CVarList params;
  static ListFieldTable<SLists> Lists() {
    static const SListField<SLists> kLists[] = {{.member = &SLists::params, .presetKey = "", .settingsKey = "A.B"}};
    return kLists;
  }
};

TEST(ListFields, APresetIsTakenWholeAndTheSettingsReplaceWhatTheyHold) {
  SLists mine;
  mine.params.SetValueA<int32_t>("nIter", 3);
  mine.params.SetValueA<float>("Wtable.MaxDepth", 100.f);
  mine.params.SetValueA<bool>("Salin.EnableFlag", true);

  CVarList preset, settings;
  ASSERT_TRUE(PutListFieldsBy(SLists::Lists(), mine, preset, EFieldKey::Preset));
  ASSERT_TRUE(PutListFieldsBy(SLists::Lists(), mine, settings, EFieldKey::Settings));
  EXPECT_EQ(preset.GetCount(), 3);
  ASSERT_NE(settings.FindData<CVarList>("A.B"), nullptr);
  EXPECT_EQ(settings.FindData<CVarList>("A.B")->GetCount(), 3);
  EXPECT_TRUE(PutListFieldsBy(SLists::Lists(), mine, settings, EFieldKey::File));  // no file key: nothing

  // A preset without "Salin": read whole, "Salin" goes.
  CVarList older;
  older.SetValueA<int32_t>("nIter", 7);
  older.SetValueA<float>("Wtable.MaxDepth", 50.f);
  SLists fromPreset;
  fromPreset.params.CopyList(&mine.params);
  GetListFieldsBy(SLists::Lists(), older, fromPreset, EFieldKey::Preset);
  EXPECT_EQ(fromPreset.params.GetCount(), 2);
  EXPECT_EQ(fromPreset.params.ValueOr<int32_t>("nIter", 0), 7);

  // Settings without "Salin", "nIter" of another type and one item more:
  // "Salin" is kept, "nIter" takes their type, the new item joins.
  CVarList project;
  project.SetValueA<float>("A.B.nIter", 4.5f);
  project.SetValueA<float>("A.B.Wtable.MaxDepth", 20.f);
  project.SetValueA<int32_t>("A.B.Extra", 1);
  SLists fromSettings;
  fromSettings.params.CopyList(&mine.params);
  GetListFieldsBy(SLists::Lists(), project, fromSettings, EFieldKey::Settings);
  EXPECT_EQ(fromSettings.params.GetCount(), 4);
  EXPECT_EQ(fromSettings.params.ValueOr<float>("nIter", 0.f), 4.5f);
  EXPECT_EQ(fromSettings.params.ValueOr<float>("Wtable.MaxDepth", 0.f), 20.f);
  EXPECT_TRUE(fromSettings.params.ValueOr<bool>("Salin.EnableFlag", false));
  EXPECT_EQ(fromSettings.params.ValueOr<int32_t>("Extra", 0), 1);
  // No list at the path: nothing changes.
  CVarList none;
  GetListFieldsBy(SLists::Lists(), none, fromSettings, EFieldKey::Settings);
  EXPECT_EQ(fromSettings.params.GetCount(), 4);
}

// The water table's pane starts from an older project's parameters where
// it has them, of their type, and from its own defaults for the rest.
TEST_F(WizardTest, TheWaterTablePaneTakesTheProjectsParametersItHas) {
  ASSERT_TRUE(group->SetSetting<int32_t>("WM.Wtable.nIter", 9));
  ASSERT_TRUE(group->SetSetting<int32_t>("WM.Wtable.ClearWtableBeforeCalc", 1));
  ASSERT_TRUE(group->SetSetting<float>("WM.Wtable.Wtable.MaxDepth", 40.f));
  CWizardPane_WaterTable pane;
  EXPECT_EQ(pane.Params().ValueOr<int32_t>("nIter", 0), 9);
  EXPECT_EQ(pane.Params().ValueOr<int32_t>("ClearWtableBeforeCalc", 0), 1);
  EXPECT_EQ(pane.Params().ValueOr<float>("Wtable.MaxDepth", 0.f), 40.f);
  // "Wtable" was replaced whole by the project's: its other items went.
  EXPECT_EQ(pane.Params().ValueOr<float>("Wtable.RiseParam", -1.f), -1.f);
  EXPECT_EQ(pane.Params().ValueOr<float>("Salin.LossParam", 0.f), 5.f);
  EXPECT_TRUE(rec->Errors().empty());
}

}  // namespace
}  // namespace vorn
