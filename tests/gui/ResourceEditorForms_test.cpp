// The resource editors' controls against the resources' field tables: a
// value typed into the control bound to a row and committed by OK leaves
// the resource as the same value set through the row does, every other row
// unchanged.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "calc/derived/MaskGen.h"
#include "core/FieldTable.h"
#include "core/StrFormat.h"
#include "dialogs/ui/ClimateDlgs.h"
#include "dialogs/ui/FieldForm.h"
#include "dialogs/ui/LandTypeEdit_dlg.h"
#include "dialogs/ui/MaskEditDlg.h"
#include "dialogs/ui/MaterialDlgs.h"
#include "gui/ModalAnswer.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"
#include "support/app/ResourceEditorFixture.h"

namespace vorn {
namespace {

using FieldValue = std::variant<bool, int32_t, float, std::string>;

// The variant must hold exactly the type the row stores, which is why enum and integer cases are
// written with int32_t(...) and texts with std::string(...). PutRow rejects a value of another
// type instead of converting it.
struct SFormCase {
  const char* key;
  FieldValue value;
};

// Sets one row of obj through the table.
template <class T>
void PutRow(FieldTable<T> table, const char* key, const FieldValue& value, T& obj) {
  // ASSERT_NE in a void helper returns from the helper alone. The test is marked failed but
  // carries on with obj unchanged, so a misspelt key is reported here first and then again by the
  // comparison.
  const SField<T>* row = FindField(table, key);
  ASSERT_NE(row, nullptr) << key;
  std::visit(
      [&](auto mp) {
        // A reference, so that Put below writes into obj itself. V is the plain value type behind
        // the member, which may be wrapped: the tests below read m_TexEnabled through load().
        auto& m = obj.*mp;
        using V = typename field_detail::Stored<std::remove_reference_t<decltype(m)>>::type;
        // FieldValue has no colour alternative, so holds_alternative<ColourRGB> would not compile.
        // if constexpr discards the other branch for colour rows and leaves a failure at run time.
        if constexpr (std::is_same_v<V, ColourRGB>) {
          FAIL() << key << ": no colour cases";
        } else {
          // An int32_t case for a float row stops here with the key in the message; without the
          // check std::get would throw bad_variant_access. The return leaves just the lambda.
          ASSERT_TRUE(std::holds_alternative<V>(value)) << key;
          field_detail::Put(m, std::get<V>(value));
        }
      },
      row->member);
}

// Every row as "key=value", in table order.
template <class T>
std::vector<std::string> RowTexts(FieldTable<T> table, const T& obj) {
  // Turning the object into text lets one EXPECT_EQ compare every row, and a mismatch prints the
  // key next to the value. Rows left alone by a case are thereby checked as well as the changed
  // one.
  std::vector<std::string> rows;
  for (const SField<T>& f : table)
    std::visit(
        [&](auto mp) {
          const auto v = field_detail::Get(obj.*mp);
          using V = std::remove_const_t<decltype(v)>;
          std::string text;
          // Nine significant digits are enough to tell any two different floats apart, so
          // comparing texts is as strict as comparing values: 0.1f becomes 0.100000001. A bool
          // goes through to_string and appears as 1 or 0.
          if constexpr (std::is_same_v<V, std::string>)
            text = v;
          else if constexpr (std::is_same_v<V, ColourRGB>)
            text = StrFormat("%d,%d,%d", v.r, v.g, v.b);
          else if constexpr (std::is_same_v<V, float>)
            text = StrFormat("%.9g", double(v));
          else
            text = std::to_string(v);
          rows.push_back(std::string(f.key) + "=" + text);
        },
        f.member);
  return rows;
}

std::vector<std::string> MaterialTexts(const CMaterial& m) {
  std::vector<std::string> rows = RowTexts(MaterialFields(), m);
  // The layers are added after the material's own rows. The marker line before each one makes an
  // added, lost or reordered layer show as a difference in the list.
  for (const auto& layer : m.m_Layers) {
    rows.push_back("-- layer");
    for (std::string& r : RowTexts(TexLayerFields(), *layer)) rows.push_back(std::move(r));
  }
  return rows;
}

// The widget a form binds to the row of a key (null: none).
template <class T>
QWidget* WidgetOfKey(const CFieldForm<T>& form, FieldTable<T> table, const char* key) {
  const SField<T>* row = FindField(table, key);
  // The row's member pointer is a variant, so visit is needed to call WidgetOf with its real type.
  // An unknown key and a row without a control both give null; the land-type test uses that to try
  // a second form.
  return row ? std::visit([&](auto mp) { return form.WidgetOf(mp); }, row->member) : nullptr;
}

// Types the value into the control the way a user would.
void Type(QWidget* control, const FieldValue& value) {
  ASSERT_NE(control, nullptr);
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    // The setters used here emit toggled, currentIndexChanged and textChanged, but not clicked,
    // activated or textEdited. A form that listened to the latter group would not notice the
    // change.
    box->setChecked(std::get<bool>(value));
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    // The number is used as the entry's index, so a case on a combo box passes only if the entries
    // stand in the order of the stored values.
    list->setCurrentIndex(std::get<int32_t>(value));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (const auto* s = std::get_if<std::string>(&value)) edit->setText(QString::fromStdString(*s));
    if (const auto* i = std::get_if<int32_t>(&value)) edit->setText(QString::number(*i));
    // QString::number writes six significant digits by default. The float cases in this file, such
    // as 0.75 or 1.25, are short binary fractions and come back exactly; a value like 0.1234567
    // would not.
    if (const auto* f = std::get_if<float>(&value)) edit->setText(QString::number(double(*f)));
  } else {
    FAIL() << "no control of a known kind";
  }
}

using ResourceEditorForms = ResourceEditorTest;

TEST_F(ResourceEditorForms, MaterialEditorCommitsWhatTheTableSets) {
  std::ofstream(res + "/Climates/strata.png") << "x";
  // One row changes per case, and each case gets a new material and a new dialog, so a failure
  // points to a single control and no earlier edit is carried along.
  const SFormCase cases[] = {
      {"MaterialName", std::string("Granite")},
      {"FileName", std::string("granite.mat.xml")},
      {"BumpMap.Enabled", true},
      {"BumpMap.Strength", 2.5f},
      {"Strata.Enabled", true},
      {"Strata.FileName", std::string("other.png")},
      {"Strata.VertScale", 3.0f},
      {"Strata.Strength", 0.5f},
      {"SpecLM.Strength", 0.75f},
      {"ColMod.Enabled", true},
      {"ColMod.r", 0.5f},
      {"ColMod.g", 0.25f},
      {"ColMod.b", 1.5f},
  };
  for (const SFormCase& c : cases) {
    CMaterial m;
    m.m_Name = "Rock";
    m.m_FileName = "rock.mat.xml";
    m.m_StrataFileName = "strata.png";
    // The editor has no control for ColMod.I, as the loop at the end allows. A value set here
    // shows whether OK keeps what the user cannot see.
    m.m_ColModI = 0.3f;
    m.AddLayer()->m_TexFileName = "rock.png";
    CMaterial expected;
    // The copy is taken before the dialog touches m. Both materials start equal, and the one row
    // put into the copy is the whole difference that OK may make.
    ASSERT_TRUE(m.CopyTo(&expected));
    PutRow(MaterialFields(), c.key, c.value, expected);
    CMaterialEditor_dlg dlg;
    // The dialog is given a pointer to m and writes to it on accept, so m has to outlive it. Being
    // declared earlier, m is destroyed later.
    ASSERT_TRUE(dlg.AttachMaterial(&m));
    Type(WidgetOfKey(dlg.Form(), MaterialFields(), c.key), c.value);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.key;
    EXPECT_EQ(MaterialTexts(m), MaterialTexts(expected)) << c.key;
  }
  // Every row the editor shows has its control.
  CMaterialEditor_dlg dlg;
  for (const SField<CMaterial>& f : MaterialFields()) {
    if (std::string_view(f.key) != "ColMod.I") {
      EXPECT_NE(WidgetOfKey(dlg.Form(), MaterialFields(), f.key), nullptr) << f.key;
    }
  }
}

TEST_F(ResourceEditorForms, LayerEditorCommitsWhatTheTableSets) {
  std::ofstream(res + "/Climates/rock.png") << "x";
  // The file name rows are left out because a name also decides the flag that marks its image as
  // in use; such a case would change two rows. The next test covers them.
  const SFormCase cases[] = {
      {"Texture.Weight", 0.5f}, {"Texture.BlendMode", int32_t(TEXBLEND_MOD)},
      {"ColMod.Enabled", true}, {"ColMod.r", 0.5f},
      {"ColMod.g", 2.0f},       {"ColMod.b", 0.0f},
      {"BumpMap.Weight", 2.0f}, {"LayerRes", int32_t(4)},
      {"MinRes", int32_t(2)},   {"MaxRes", int32_t(16)},
      {"UseTexRes", true},
  };
  for (const SFormCase& c : cases) {
    CTexLayer layer;
    layer.m_TexFileName = "rock.png";
    // The flag has to agree with the file name from the start. OK derives it from the name, so a
    // layer with a name and a cleared flag would come back with a second changed row.
    layer.m_TexEnabled = true;
    layer.m_ColModI = 0.3f;
    CTexLayer expected;
    ASSERT_TRUE(layer.CopyTo(&expected));
    PutRow(TexLayerFields(), c.key, c.value, expected);
    CTexLayerEdit_dlg dlg;
    ASSERT_TRUE(dlg.AttachLayer(&layer));
    Type(WidgetOfKey(dlg.Form(), TexLayerFields(), c.key), c.value);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.key;
    EXPECT_EQ(RowTexts(TexLayerFields(), layer), RowTexts(TexLayerFields(), expected)) << c.key;
  }
}

TEST_F(ResourceEditorForms, LayerEditorMarksTheImagesInUseFromTheirNames) {
  std::ofstream(res + "/Climates/bump.png") << "x";
  CTexLayer layer;
  layer.m_TexFileName = "gone.png";
  layer.m_TexEnabled = true;
  CTexLayerEdit_dlg dlg;
  ASSERT_TRUE(dlg.AttachLayer(&layer));
  // Neither flag's control is touched. The emptied texture name must switch m_TexEnabled off
  // although it began true, and the new bump name must switch m_BumpEnabled on.
  Type(WidgetOfKey(dlg.Form(), TexLayerFields(), "Texture.FileName"), std::string());
  Type(WidgetOfKey(dlg.Form(), TexLayerFields(), "BumpMap.FileName"), std::string("bump.png"));
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(layer.m_TexEnabled.load());
  EXPECT_TRUE(layer.m_BumpEnabled.load());
  EXPECT_EQ(layer.m_BumpFileName, "bump.png");
}

TEST_F(ResourceEditorForms, ClimateEditorCommitsWhatTheTableSets) {
  // The file name is a full path with its extension because the editor completes a bare name with
  // the climates folder and ".cli.xml". A short name would not come back as typed.
  const SFormCase cases[] = {
      {"Name", std::string("Highland")},
      {"FileName", std::string("/elsewhere/highland.cli.xml")},
      {"AuthorName", std::string("A. Surveyor")},
  };
  for (const SFormCase& c : cases) {
    CClimate climate;
    climate.m_Name = "Alpine";
    climate.m_FileName = "/elsewhere/alpine.cli.xml";
    climate.m_GradWeight = 0.5f;
    CClimate expected;
    ASSERT_TRUE(climate.CopyTo(&expected));
    PutRow(ClimateFields(), c.key, c.value, expected);
    CClimateEditor_dlg dlg;
    ASSERT_TRUE(dlg.AttachCli(&climate));
    Type(WidgetOfKey(dlg.Form(), ClimateFields(), c.key), c.value);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.key;
    EXPECT_EQ(RowTexts(ClimateFields(), climate), RowTexts(ClimateFields(), expected)) << c.key;
  }
}

TEST_F(ResourceEditorForms, LandTypeEditorCommitsWhatTheTableSets) {
  struct SPaneCase {
    int tab;  // 0 General, 2 Appearance
    SFormCase change;
  } cases[] = {
      {0, {"Name", std::string("Meadow")}},
      {0, {"Enabled", false}},
      {2, {"BlendRadius", int32_t(5)}},
      {2, {"ColMod.Enabled", true}},
      {2, {"ColMod.r", 0.5f}},
      {2, {"ColMod.g", 1.25f}},
      {2, {"ColMod.b", 0.0f}},
  };
  for (const SPaneCase& c : cases) {
    CLandType lt;
    lt.m_Name = "Grass";
    lt.m_Grad = -0.25f;
    lt.m_MinAltFlag = true;
    lt.m_MinAlt1 = 80;
    lt.m_MinAlt2 = 100;
    CLandType expected;
    ASSERT_TRUE(lt.CopyTo(&expected));
    PutRow(LandTypeFields(), c.change.key, c.change.value, expected);
    // The editor opens on the tab stored under this key, so it must be set before the dialog is
    // run. The casts in the answer below rely on it.
    App().Settings().SetAppValueT<int32_t>("Local.UI.Dialogs.LandTypeEdit.LastPaneID", c.tab);
    // The answer is registered first because exec() blocks until the dialog closes. It takes its
    // own copy of the case.
    AnswerModal<CLandTypeEdit_dlg>([c](CLandTypeEdit_dlg& ed) {
      const FieldTable<CLandType> rows = LandTypeFields();
      QWidget* control = nullptr;
      if (c.tab == 0) control = WidgetOfKey(static_cast<CLandTypePane1_dlg*>(ed.Pane())->m_form, rows, c.change.key);
      if (c.tab == 2) {
        auto* pane = static_cast<CLandTypePane3_dlg*>(ed.Pane());
        control = WidgetOfKey(pane->m_form, rows, c.change.key);
        // The Appearance pane splits its rows between two forms, so a key missing from the first
        // is looked up in the second. If both give null, Type reports the failure.
        if (!control) control = WidgetOfKey(pane->m_radiusForm, rows, c.change.key);
      }
      Type(control, c.change.value);
      // Reached even when Type fails, since its assertion returns from Type alone. Otherwise
      // exec() would keep waiting.
      ed.accept();
    });
    CLandTypeEdit_dlg dlg;
    dlg.AttachLandType(&lt);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted) << c.change.key;
    EXPECT_EQ(RowTexts(LandTypeFields(), lt), RowTexts(LandTypeFields(), expected)) << c.change.key;
  }
}

// The range panes show per cent and (gradient) degrees; the linear panes
// store what is typed, the weighting as a fraction.
TEST_F(ResourceEditorForms, MaskRangePanesCommitWhatTheTableSets) {
  std::filesystem::create_directories(GetMasksFolder());
  struct SRangeCase {
    EMaskRangeKind kind;
    QLineEdit* (CMaskEditPane_dlg::*edit)() const;  // null: the flag box only
    QCheckBox* (CMaskEditPane_dlg::*box)() const;   // null: no flag
    const char* typed;
    SFormCase rows[2];  // through MaskRangeFields
  } cases[] = {
      {EMaskRangeKind::Altitude,
       &CMaskEditPane_dlg::MinEdit,
       &CMaskEditPane_dlg::MinBox,
       "120",
       {{"MinFlag", true}, {"Min", 120.0f}}},
      {EMaskRangeKind::Altitude,
       &CMaskEditPane_dlg::MaxRampEdit,
       &CMaskEditPane_dlg::MaxBox,
       "15",
       {{"MaxFlag", true}, {"MaxBevel", 15.0f}}},
      {EMaskRangeKind::WaterDepth,
       &CMaskEditPane_dlg::MinRampEdit,
       &CMaskEditPane_dlg::MinBox,
       "2.5",
       {{"MinFlag", true}, {"MinBevel", 2.5f}}},
      {EMaskRangeKind::Salinity,
       &CMaskEditPane_dlg::MaxEdit,
       &CMaskEditPane_dlg::MaxBox,
       "40",
       {{"MaxFlag", true}, {"Max", 40.0f}}},
      {EMaskRangeKind::Salinity,
       &CMaskEditPane_dlg::WeightEdit,
       nullptr,
       "25",
       {{"Weighting", 0.25f}, {"Weighting", 0.25f}}},
      {EMaskRangeKind::Altitude, nullptr, &CMaskEditPane_dlg::MaxBox, "", {{"MaxFlag", true}, {"MaxFlag", true}}},
  };
  int n = 0;
  for (const SRangeCase& c : cases) {
    CMaskGen mask;
    mask.m_Name = StrFormat("case%d.mask.xml", n++);
    mask.m_AltRange.Max = 500;
    mask.m_SalinRange.Max = 90;
    MaskRange expected = MaskRangeOf(mask, c.kind);
    // The array always has two rows, so a case with a single change names it twice; putting the
    // same value again changes nothing. An empty second entry would pass a null key.
    for (const SFormCase& r : c.rows) PutRow(MaskRangeFields(), r.key, r.value, expected);
    App().Settings().SetAppValueT<int32_t>("Local.UI.Dialogs.MaskEdit.LastPaneID", int32_t(c.kind));
    AnswerModal<CMaskEditDlg>([c](CMaskEditDlg& d) {
      auto* pane = static_cast<CMaskEditPane_dlg*>(d.Pane(int(c.kind)));
      // click() toggles the box, so the expected true depends on the flag being clear in the new
      // mask.
      if (c.box) (pane->*c.box)()->click();
      if (c.edit) {
        QLineEdit* edit = (pane->*c.edit)();
        // The old number is selected and deleted first, otherwise the typed digits would join it.
        // These are real key events, unlike the setters in Type. For the weighting, typing 25 must
        // store 0.25.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
      }
      d.OnOk();
    });
    ASSERT_TRUE(RunMaskEditor(nullptr, &mask)) << mask.m_Name;
    const std::vector<std::string> want = RowTexts(MaskRangeFields(), expected);
    EXPECT_EQ(RowTexts(MaskRangeFields(), MaskRangeOf(mask, c.kind)), want) << mask.m_Name;
    // The other ranges are untouched.
    for (EMaskRangeKind k :
         {EMaskRangeKind::Altitude, EMaskRangeKind::Gradient, EMaskRangeKind::WaterDepth, EMaskRangeKind::Salinity})
      if (k != c.kind) {
        // The comparison mask repeats the two maxima set above. With plain defaults, the altitude
        // and salinity ranges could differ for a reason that has nothing to do with the editor.
        CMaskGen fresh;
        fresh.m_AltRange.Max = 500;
        fresh.m_SalinRange.Max = 90;
        EXPECT_EQ(RowTexts(MaskRangeFields(), MaskRangeOf(mask, k)), RowTexts(MaskRangeFields(), MaskRangeOf(fresh, k)))
            << mask.m_Name << " " << int(k);
      }
  }
}

}  // namespace
}  // namespace vorn
