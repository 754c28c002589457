// The field form over plain widgets: what each widget kind shows of its row,
// what a pull reads back, the refusals (no number, outside the row's
// limits, no finite number) that keep the old value and say so once, the
// bindings' own units and readers, the bindings it refuses, and the default
// widgets of a window no layout describes.
#include "dialogs/ui/FieldForm.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "project/resources/MaskRange.h"
#include "support/core/ReportRecorder.h"

namespace vorn {
namespace {

struct SRecord {
  bool flag = false;
  int32_t shape = 0;
  int32_t steps = 0;
  float level = 0.f;
  float scale = 0.f;
  std::string name;
  ColourRGB tint{};
  int32_t notInTable = 0;

  static FieldTable<SRecord> Fields() {
    static const char* const kShapes[] = {"Round", "Square", "Ragged", nullptr};
    static const SField<SRecord> kRows[] = {
        {.member = &SRecord::flag, .def = true, .label = "Wrap edges", .presetKey = "Flag"},
        {.member = &SRecord::shape, .def = int32_t(1), .words = kShapes, .label = "Shape"},
        {.member = &SRecord::steps, .def = int32_t(4), .label = "Steps", .lo = 1.f, .hi = 8.f},
        {.member = &SRecord::level, .def = 2.5f, .label = "Level", .lo = 0.f, .hi = 10.f, .presetKey = "Level"},
        {.member = &SRecord::scale, .def = 0.55f, .label = "Scale"},
        {.member = &SRecord::name, .def = "Rock", .label = "Name", .settingsKey = "Rec.Name"},
        {.member = &SRecord::tint, .label = "Tint"},
    };
    return kRows;
  }
};

constexpr SFormOptions kChecked = {.unreadable = "Please enter a number.",
                                   .outOfRange = "%s must lie between %g and %g."};

// A window with a widget of each kind, bound by member.
struct SWindow {
  SWindow() : form(SRecord::Fields()) {
    steps.setRange(0, 20);
    for (const char* s : {"Round", "Square", "Ragged"}) shape.addItem(s);
    EXPECT_TRUE(form.Bind(&SRecord::flag, &flag));
    EXPECT_TRUE(form.Bind(&SRecord::shape, &shape));
    EXPECT_TRUE(form.Bind(&SRecord::steps, &steps));
    EXPECT_TRUE(form.Bind(&SRecord::level, &level, kChecked));
    EXPECT_TRUE(form.Bind(&SRecord::scale, &scale, {.format = "%.2f"}));
    EXPECT_TRUE(form.Bind(&SRecord::name, &name));
  }
  QCheckBox flag;
  QComboBox shape;
  QSlider steps;
  QLineEdit level, scale, name;
  CFieldForm<SRecord> form;
};

SRecord Defaults() {
  SRecord r;
  SetFieldDefaults(SRecord::Fields(), r);
  return r;
}

TEST(FieldForm, PushShowsEachRowAsItsWidgetKindDoes) {
  SWindow w;
  w.form.Push(Defaults());
  EXPECT_TRUE(w.flag.isChecked());
  EXPECT_EQ(w.shape.currentIndex(), 1);
  EXPECT_EQ(w.steps.value(), 4);
  EXPECT_EQ(w.level.text(), "2.5");
  EXPECT_EQ(w.scale.text(), "0.55");
  EXPECT_EQ(w.name.text(), "Rock");
  // Six digits, as the panes' edits show a float.
  SRecord r = Defaults();
  r.level = 1.0f / 3.0f;
  r.scale = 1234.5f;
  w.form.Push(r);
  EXPECT_EQ(w.level.text(), "0.333333");
  EXPECT_EQ(w.scale.text(), "1234.50");
}

TEST(FieldForm, PullReadsEveryWidgetBack) {
  CReportRecorder rec;
  SWindow w;
  SRecord r = Defaults();
  w.form.Push(r);
  w.flag.setChecked(false);
  w.shape.setCurrentIndex(2);
  w.steps.setValue(7);
  w.level.setText(" 7.25 ");
  w.scale.setText("+3");
  w.name.setText("Scree");
  EXPECT_TRUE(w.form.Pull(r));
  EXPECT_FALSE(r.flag);
  EXPECT_EQ(r.shape, 2);
  EXPECT_EQ(r.steps, 7);
  EXPECT_EQ(r.level, 7.25f);
  EXPECT_EQ(r.scale, 3.f);
  EXPECT_EQ(r.name, "Scree");
  EXPECT_TRUE(rec.Notes().empty());
}

// A refused value keeps the old one; the other rows are read all the same,
// and only the first refusal is said.
TEST(FieldForm, RefusedValuesKeepTheOldOneAndTheFirstIsSaid) {
  const struct {
    const char* level;
    const char* scale;
    bool accepted;
    Msgs notes;
    float levelAfter, scaleAfter;
  } cases[] = {
      {"12", "1", false, {"Level must lie between 0 and 10."}, 2.5f, 1.f},
      {"-0.5", "1", false, {"Level must lie between 0 and 10."}, 2.5f, 1.f},
      {"10", "1", true, {}, 10.f, 1.f},
      {"lots", "1", false, {"Please enter a number."}, 2.5f, 1.f},
      {"", "1", false, {"Please enter a number."}, 2.5f, 1.f},
      // The scale's binding names no notice: its refusal is silent.
      {"5", "1,5", false, {}, 5.f, 0.55f},
      {"99", "x", false, {"Level must lie between 0 and 10."}, 2.5f, 0.55f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " / " + c.scale);
    CReportRecorder rec;
    SWindow w;
    SRecord r = Defaults();
    w.form.Push(r);
    w.level.setText(c.level);
    w.scale.setText(c.scale);
    w.name.setText("Scree");
    EXPECT_EQ(w.form.Pull(r), c.accepted);
    EXPECT_EQ(rec.Notes(), c.notes);
    EXPECT_EQ(r.level, c.levelAfter);
    EXPECT_EQ(r.scale, c.scaleAfter);
    EXPECT_EQ(r.name, "Scree");
  }
}

// The slider's row has limits, but its binding names no notice: the
// slider's own range holds.
TEST(FieldForm, LimitsAreCheckedOnlyWhereTheBindingSaysHow) {
  CReportRecorder rec;
  SWindow w;
  SRecord r = Defaults();
  w.form.Push(r);
  w.steps.setValue(15);
  EXPECT_TRUE(w.form.Pull(r));
  EXPECT_EQ(r.steps, 15);
}

// A combo box of numbers: the value is the item's text, not its index; a
// value it does not list selects nothing, and nothing chosen keeps the value.
TEST(FieldForm, AComboBoxOfNumbersShowsAndReadsTheNumber) {
  QComboBox ratio;
  ratio.addItems({"16", "32", "64", "128"});
  CFieldForm<SRecord> form(SRecord::Fields());
  ASSERT_TRUE(form.Bind(&SRecord::steps, &ratio, {.comboByText = true}));
  SRecord r;
  r.steps = 64;
  form.Push(r);
  EXPECT_EQ(ratio.currentIndex(), 2);
  ratio.setCurrentIndex(3);
  EXPECT_TRUE(form.Pull(r));
  EXPECT_EQ(r.steps, 128);
  r.steps = 48;
  form.Push(r);
  EXPECT_EQ(ratio.currentIndex(), -1);
  EXPECT_TRUE(form.Pull(r));
  EXPECT_EQ(r.steps, 48);
}

// No finite number is no number, whichever way it is spelt; the notice is
// the one for an unreadable text, and the old value stays.
TEST(FieldForm, NonFiniteTextIsNoNumber) {
  for (const char* text : {"nan", "NaN", "-nan", "inf", "+inf", "-INF", "infinity", "1e39", "-1e39"}) {
    SCOPED_TRACE(text);
    CReportRecorder rec;
    SWindow w;
    SRecord r = Defaults();
    w.form.Push(r);
    w.level.setText(text);
    w.scale.setText(text);
    EXPECT_FALSE(w.form.Pull(r));
    EXPECT_EQ(rec.Notes(), Msgs({"Please enter a number."}));
    EXPECT_EQ(r.level, 2.5f);
    EXPECT_EQ(r.scale, 0.55f);
  }
}

double Percent(double fraction) { return fraction * 100.0; }
double Fraction(double percent) { return percent / 100.0; }
constexpr SFormConvert kPercent = {Percent, Fraction};
double Degrees(double tangent) { return std::atan(tangent) * 180.0 / 3.14159; }
double Tangent(double degrees) { return std::tan(degrees / 180.0 * 3.14159); }
constexpr SFormConvert kDegrees = {Degrees, Tangent};

// A mask range's weighting is a fraction shown in per cent, its bound a
// tangent shown in degrees: each binding shows its own units and stores the
// row's; the rows not converted show as stored.
TEST(FieldForm, AConversionShowsAndReadsTheBindingsUnits) {
  QLineEdit weight, min, max;
  CFieldForm<MaskRange> form(MaskRangeFields());
  ASSERT_TRUE(form.Bind({{&MaskRange::Weighting, &weight, {.convert = &kPercent}},
                         {&MaskRange::Min, &min, {.convert = &kDegrees}},
                         {&MaskRange::Max, &max}}));
  MaskRange work;
  CopyFields(MaskRangeFields(), MaskRange{.Min = float(Tangent(30)), .Max = 2.f, .Weighting = 0.55f}, work);
  form.Push(work);
  EXPECT_EQ(weight.text(), "55");
  EXPECT_EQ(min.text(), "30");
  EXPECT_EQ(max.text(), "2");
  weight.setText("20");
  min.setText("45");
  max.setText("3");
  EXPECT_TRUE(form.Pull(work));
  EXPECT_FLOAT_EQ(work.Weighting, 0.2f);
  EXPECT_NEAR(work.Min, 1.f, 1e-5);
  EXPECT_EQ(work.Max, 3.f);
}

// The row's limits hold for the stored value; their message gives them in
// the shown units.
TEST(FieldForm, LimitsOfAConvertedBindingAreSaidInItsUnits) {
  CReportRecorder rec;
  QLineEdit level;
  CFieldForm<SRecord> form(SRecord::Fields());
  SFormOptions options = kChecked;
  options.convert = &kPercent;
  ASSERT_TRUE(form.Bind(&SRecord::level, &level, options));
  SRecord r = Defaults();
  level.setText("1200");
  EXPECT_FALSE(form.Pull(r));
  EXPECT_EQ(rec.Notes(), Msgs({"Level must lie between 0 and 1000."}));
  EXPECT_EQ(r.level, 2.5f);
  level.setText("750");
  EXPECT_TRUE(form.Pull(r));
  EXPECT_FLOAT_EQ(r.level, 7.5f);
}

// A reader of the binding's own decides what a number is; the old value is
// kept when it refuses, and nothing else is read for that edit.
bool ReadWholeOnly(const std::string& text, double& v) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  v = std::stod(text);
  return true;
}

TEST(FieldForm, ABindingsReaderDecidesWhatANumberIs) {
  const struct {
    const char* text;
    bool accepted;
    float after;
  } cases[] = {{"7", true, 7.f}, {"7.5", false, 2.5f}, {" 7", false, 2.5f}, {"nan", false, 2.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CReportRecorder rec;
    QLineEdit level;
    CFieldForm<SRecord> form(SRecord::Fields());
    ASSERT_TRUE(form.Bind(&SRecord::level, &level, {.unreadable = "Please enter a number.", .read = ReadWholeOnly}));
    SRecord r = Defaults();
    level.setText(c.text);
    EXPECT_EQ(form.Pull(r), c.accepted);
    EXPECT_EQ(r.level, c.after);
    EXPECT_EQ(rec.Notes().size(), c.accepted ? 0u : 1u);
  }
}

// Asked to, a pull stops at the first refusal (the later edits keep their
// values unread), and a refused edit shows its old value again, selected.
TEST(FieldForm, APullCanStopAtTheFirstRefusalAndRestoreIt) {
  CReportRecorder rec;
  QLineEdit level, scale;
  CFieldForm<SRecord> form(SRecord::Fields());
  ASSERT_TRUE(form.Bind({{&SRecord::level, &level, {.unreadable = "Please enter a number.", .restoreRefused = true}},
                         {&SRecord::scale, &scale}}));
  SRecord r = Defaults();
  form.Push(r);
  level.setText("lots");
  scale.setText("0.75");
  EXPECT_FALSE(form.Pull(r, EFormPull::UntilRefused));
  EXPECT_EQ(rec.Notes(), Msgs({"Please enter a number."}));
  EXPECT_EQ(level.text(), "2.5");
  EXPECT_EQ(level.selectedText(), "2.5");
  EXPECT_EQ(r.scale, 0.55f);
  // Read whole, the later edit is read all the same.
  level.setText("lots");
  EXPECT_FALSE(form.Pull(r));
  EXPECT_EQ(r.scale, 0.75f);
}

TEST(FieldForm, BindingsThatCannotShowTheirRowAreRefused) {
  CFieldForm<SRecord> form(SRecord::Fields());
  QLineEdit edit;
  QCheckBox check;
  QSlider slider;
  QPushButton plain;
  EXPECT_FALSE(form.Bind(&SRecord::notInTable, &edit));  // no row holds it
  EXPECT_FALSE(form.Bind(&SRecord::flag, &edit));
  EXPECT_FALSE(form.Bind(&SRecord::flag, &plain));  // not checkable
  EXPECT_FALSE(form.Bind(&SRecord::level, &slider));
  EXPECT_FALSE(form.Bind(&SRecord::name, &check));
  EXPECT_FALSE(form.Bind(&SRecord::tint, &edit));
  EXPECT_FALSE(form.Bind(&SRecord::level, nullptr));
  EXPECT_EQ(form.BindingCount(), 0u);
  plain.setCheckable(true);
  EXPECT_TRUE(form.Bind(&SRecord::flag, &plain));
  EXPECT_EQ(form.WidgetOf(&SRecord::flag), &plain);
  EXPECT_EQ(form.WidgetOf(&SRecord::level), nullptr);
  // A list binds what it can and says whether it bound all.
  EXPECT_FALSE(form.Bind({{&SRecord::level, &edit}, {&SRecord::name, &check}}));
  EXPECT_EQ(form.WidgetOf(&SRecord::level), &edit);
  EXPECT_EQ(form.BindingCount(), 2u);
}

TEST(FieldForm, RowsAreFoundByTheirKeysAndWidgetsByTheirNames) {
  QWidget window;
  auto* level = new QLineEdit(&window);
  level->setObjectName("LevelEdit");
  auto* name = new QLineEdit(&window);
  auto* flag = new QCheckBox(&window);
  CFieldForm<SRecord> form(SRecord::Fields());
  EXPECT_TRUE(form.BindName(&SRecord::level, &window, "LevelEdit"));
  EXPECT_FALSE(form.BindName(&SRecord::scale, &window, "ScaleEdit"));
  EXPECT_TRUE(form.BindKey(EFieldKey::Settings, "Rec.Name", name));
  EXPECT_TRUE(form.BindKey(EFieldKey::Preset, "Flag", flag));
  EXPECT_FALSE(form.BindKey(EFieldKey::Preset, "Rec.Name", name));
  form.Push(Defaults());
  EXPECT_EQ(level->text(), "2.5");
  EXPECT_EQ(name->text(), "Rock");
  EXPECT_TRUE(flag->isChecked());
}

TEST(FieldForm, DefaultWidgetsFollowTheRowsTypesAndLabels) {
  QWidget window;
  CFieldForm<SRecord> form(SRecord::Fields());
  QFormLayout* layout = form.MakeFormLayout(&window);
  ASSERT_NE(layout, nullptr);
  // Every row but the colour, in table order.
  ASSERT_EQ(layout->rowCount(), 6);
  auto* flag = qobject_cast<QCheckBox*>(layout->itemAt(0, QFormLayout::SpanningRole)->widget());
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->text(), "Wrap edges");
  auto* shape = qobject_cast<QComboBox*>(layout->itemAt(1, QFormLayout::FieldRole)->widget());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->count(), 3);
  EXPECT_EQ(shape->itemText(2), "Ragged");
  auto* label = qobject_cast<QLabel*>(layout->itemAt(3, QFormLayout::LabelRole)->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Level");
  EXPECT_NE(qobject_cast<QLineEdit*>(layout->itemAt(3, QFormLayout::FieldRole)->widget()), nullptr);
  form.Push(Defaults());
  EXPECT_TRUE(flag->isChecked());
  EXPECT_EQ(shape->currentIndex(), 1);
  // Made again, nothing more: every row that has a widget has one.
  form.MakeFormLayout(&window);
  EXPECT_EQ(layout->rowCount(), 6);
  EXPECT_EQ(form.BindingCount(), 6u);
}

}  // namespace
}  // namespace vorn
