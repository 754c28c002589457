#pragma once
// The shared small dialogs: the text prompt, the selection list and the
// map-coordinates dialog. Callers set the public fields, run exec() and read
// the fields back; exec() answers 1 (OK) or 2 (Cancel, the close box).
#include <QDialog>
#include <string>

#include "core/VarList.h"
#include "dialogs/SmallDialogRules.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class CShellLinkCtrl;

// Reads a dialog-class window setting for the main window's DPI; the value
// keeps its default without an application.
void ReadDlgSetting(const char* name, int& value, bool dialogUnits = false);

class CTextEdit_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTextEdit_dlg(QWidget* parent = nullptr);
  int exec() override;
  void SetTitle(const std::string& text, bool now);

  std::string m_caption = "Type something now!";
  bool m_resizable = false;
  bool m_multiLine = false;
  bool m_readOnly = false;
  bool m_keepSelection = true;
  STextEditMetrics m_metrics;
  int m_minWidth = 280, m_minHeight = 105;
  std::string m_fontName = "StdFont";
  int m_posX = 0, m_posY = 0;
  int m_width = 280, m_height = 105;
  std::string m_text;
  std::string m_note;

  QLineEdit* LineEdit() const { return m_line; }
  QPlainTextEdit* TextEdit() const { return m_multi; }
  QPlainTextEdit* NoteEdit() const { return m_noteEdit; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }
  void done(int result) override;
  void reject() override { done(2); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Layout();
  QLineEdit* m_line;
  QPlainTextEdit* m_multi;
  QPlainTextEdit* m_noteEdit;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

class CSelectVarDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSelectVarDlg(QWidget* parent = nullptr);
  int exec() override;
  // The new item's index, or -1.
  int AddItem(const std::string& text, bool selected);
  // The first selected item at or after start, -1 when none.
  int GetNextSelected(int start) const;

  bool m_resizable = true;
  bool m_multiple = false;
  bool m_buttonsInColumn = false;
  bool m_sorted = false;
  bool m_showValues = false;
  bool m_showTypes = false;
  int m_width = -1, m_height = -1;
  std::string m_title = "Select variable";
  int m_minWidth = 185, m_minHeight = 180;
  SSelectVarMetrics m_metrics;
  CVarList m_items;

  QListWidget* List() const { return m_list; }
  QPushButton* OkButton() const { return m_ok; }
  void done(int result) override;
  void reject() override { done(2); }
  void accept() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fill();
  void SelectionChanged();
  QListWidget* m_list;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

class CMapCoords_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMapCoords_dlg(QWidget* parent = nullptr);
  int exec() override;
  // Limits from a map's size; 0 and 0: none.
  void SetMapSize(int width, int height);

  std::string m_caption = "Map coordinates";
  std::string m_helpPage = "https://vorn.example.org/guide/selected-areas.html";
  SMapCoords m_coords;

  QLineEdit* Edit(int i) const { return m_edits[i]; }  // x1, x2, y1, y2
  CShellLinkCtrl* HelpLink() const { return m_link; }
  void accept() override;
  void reject() override { done(2); }

 private:
  void WriteEdits();
  QLineEdit* m_edits[4];
  CShellLinkCtrl* m_link;
};

// A single-choice CSelectVarDlg over rows (chosen preselected, -1 none),
// sized from and back to the dialog window settings cxKey / cyKey for the
// parent's DPI. True with picked set on OK with a row selected.
bool PickOneRow(QWidget* parent, const std::string& title, const std::vector<std::string>& rows, int chosen,
                const char* cxKey, const char* cyKey, int& picked);
// The list with several or one row to choose, sorted when asked: selected
// holds one flag per row (in: the start, out: the choice on OK); the size
// given in cx, cy (0 or less: the dialog's own) and handed back whatever
// the answer. True on OK.
bool PickRows(QWidget* parent, const std::string& title, const std::vector<std::string>& rows, bool multiple,
              bool sorted, std::vector<bool>& selected, int& cx, int& cy);

}  // namespace vorn
