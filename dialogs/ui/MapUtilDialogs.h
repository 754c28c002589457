#pragma once
// The map utility dialogs: climate chooser, clip, new map layer, resize,
// overlay manager and image drape. Each shows a headless model of
// dialogs/maputil/MapUtilRules.h; callers set the public fields, run exec()
// and read them back on OK. A field that is not a number is refused with a
// message and keeps its previous value; the dialog stays open.
#include <QDialog>
#include <string>

#include "dialogs/maputil/MapUtilRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vorn {

class CClrButton;
class CShellLinkCtrl;

// Two arrow buttons that give the classic up-down deltas: up -1, down +1.
class CSpinButtons : public QWidget {
  Q_OBJECT
 public:
  explicit CSpinButtons(QWidget* parent = nullptr);
  QToolButton* Up() const { return m_up; }
  QToolButton* Down() const { return m_down; }
 signals:
  void Delta(int delta);

 private:
  QToolButton* m_up;
  QToolButton* m_down;
};

// Reads an edit into value; a non-number shows its message, rewrites the
// edit with the previous value and gives false.
bool ExchangeEdit(QLineEdit* edit, float& value);
bool ExchangeEdit(QLineEdit* edit, unsigned& value);

class CSelectClimate_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSelectClimate_dlg(QWidget* parent = nullptr);
  int exec() override;
  int m_index = 0;
  QComboBox* Combo() const { return m_combo; }
  QPushButton* NotesButton() const { return m_notes; }
  void accept() override;

 private:
  void UpdateNotes();
  QComboBox* m_combo;
  QPushButton* m_notes;
};

class CClipHeight_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CClipHeight_dlg(QWidget* parent = nullptr);
  int exec() override;
  SClipHeight m_values;
  QLineEdit* ClipEdit() const { return m_clip; }
  QLineEdit* SetEdit() const { return m_set; }
  QComboBox* ModeCombo() const { return m_mode; }
  void accept() override;

 private:
  QLineEdit* m_clip;
  QLineEdit* m_set;
  QComboBox* m_mode;
};

class CResizeMap_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CResizeMap_dlg(QWidget* parent = nullptr);
  int exec() override;
  // Fills the three texts from the sizes.
  void UpdateTexts();
  SResizeMap m_values;
  QLineEdit* WidthEdit() const { return m_width; }
  QLineEdit* HeightEdit() const { return m_height; }
  QCheckBox* LockBox() const { return m_lock; }
  QLineEdit* WidthPctEdit() const { return m_widthPct; }
  QLineEdit* HeightPctEdit() const { return m_heightPct; }
  QLabel* OldSizeLabel() const { return m_oldSize; }
  void accept() override;

 private:
  void Edited(bool widthEdited);
  void LockClicked();
  void WriteControls();
  QCheckBox* m_lock;
  QLineEdit* m_width;
  QLineEdit* m_height;
  QLineEdit* m_widthPct;
  QLineEdit* m_heightPct;
  QLabel* m_oldSize;
  bool m_writing = false;
};

class CNewMapLayer_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CNewMapLayer_dlg(QWidget* parent = nullptr);
  int exec() override;
  SNewLayer m_layer;
  std::string m_helpPage = "https://vorn.example.org/guide/new-map-layer.html";
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* WidthEdit() const { return m_width; }
  QLineEdit* HeightEdit() const { return m_height; }
  QComboBox* TypeCombo() const { return m_type; }
  QCheckBox* MosaicBox() const { return m_mosaic; }
  QLineEdit* TileEdit() const { return m_tile; }
  CSpinButtons* TileSpin() const { return m_spin; }
  QComboBox* FormatCombo() const { return m_format; }
  void accept() override;

 private:
  bool ReadControls();
  void WriteControls();
  void EnableMosaic();
  void FillFormats();
  void TypeChosen(int row);
  void TileSpun(int delta);
  QLineEdit* m_name;
  QLineEdit* m_width;
  QLineEdit* m_height;
  QComboBox* m_type;
  QCheckBox* m_mosaic;
  QLineEdit* m_tile;
  CSpinButtons* m_spin;
  QComboBox* m_format;
  CShellLinkCtrl* m_link;
  bool m_filling = false;
};

class COverlayManager_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit COverlayManager_dlg(QWidget* parent = nullptr);
  int exec() override;
  COverlayList& List() { return m_list; }
  QListWidget* ListBox() const { return m_box; }
  QPushButton* NewButton() const { return m_new; }
  QPushButton* EditButton() const { return m_edit; }
  QPushButton* RenameButton() const { return m_rename; }
  QPushButton* DeleteButton() const { return m_delete; }
  void accept() override;

 private:
  void Fill(int select);
  void UpdateButtons();
  void OnNew();
  void OnEdit();
  void OnRename();
  void OnDelete();
  // The prompt of the shell for a name; false when cancelled.
  bool AskName(const char* title, std::string& name);
  COverlayList m_list;
  QListWidget* m_box;
  QPushButton* m_new;
  QPushButton* m_edit;
  QPushButton* m_rename;
  QPushButton* m_delete;
};

class CViewImageOverlay_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CViewImageOverlay_dlg(QWidget* parent = nullptr);
  // 1 OK, 2 "Clear drape" or the close box.
  int exec() override;
  SDrapeSettings m_values;
  QRadioButton* MapRadio() const { return m_mapRadio; }
  QRadioButton* FileRadio() const { return m_fileRadio; }
  QComboBox* MapCombo() const { return m_maps; }
  QLineEdit* FileEdit() const { return m_file; }
  QPushButton* BrowseButton() const { return m_browse; }
  QLineEdit* TransparencyEdit() const { return m_transp; }
  CSpinButtons* TransparencySpin() const { return m_spin; }
  QCheckBox* BlinkBox() const { return m_blink; }
  void accept() override;
  void reject() override { done(2); }

 private:
  bool ReadControls();
  void WriteControls();
  void UpdateSource();
  void PaintColours();
  void PickColour(uint32_t& colour);
  void Browse();
  QRadioButton* m_mapRadio;
  QRadioButton* m_fileRadio;
  QComboBox* m_maps;
  QLineEdit* m_file;
  QPushButton* m_browse;
  QLineEdit* m_transp;
  CSpinButtons* m_spin;
  QCheckBox* m_transColBox;
  QCheckBox* m_foreColBox;
  QCheckBox* m_blink;
  QLineEdit* m_delay;
  CClrButton* m_transCol;
  CClrButton* m_foreCol;
  CShellLinkCtrl* m_link;
};

// The dialogs as plain calls for the commands that use them; true on OK
// with the values out (in as the start where the dialog takes any).
bool RunNewMapLayerDialog(QWidget* parent, SNewLayer& layer);
bool RunOverlayManager(QWidget* parent);
// 1 OK (drape loaded from the values), 2 "Clear drape".
int RunImageDrapeDialog(QWidget* parent, SDrapeSettings& values);

// The screenshot script's samples ("VertScale", "NewLayer", "ResizeMap",
// "ImageDrape" over a sample heightfield, "MaskEditGradient" and
// "MaskEditLandTypes" on a sample mask); false for another name.
bool ShowMapUtilDialogForScreenshot(const std::string& name, QWidget* parent);

// The program's icon as the dialog's window icon.
void SetAppIcon(QWidget* w);

// QColor of a 0x00BBGGRR colour and back.
QColor ColourFromBGR(uint32_t bgr);
uint32_t ColourToBGR(const QColor& c);

}  // namespace vorn
