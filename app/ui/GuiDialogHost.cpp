/*
 * Each request builds its dialog inside a lambda handed to OnGui. The lambda may capture the
 * caller's arguments and locals by reference because OnGui returns only after it has run, even
 * when a worker thread asks. Without an application object the lambda doesn't run, and the result
 * keeps its starting value, so callers get the same false as for a cancelled dialog.
 */
#include "app/ui/GuiDialogHost.h"

#include <QFileDialog>
#include <QStringList>
#include <algorithm>

#include "dialogs/ui/MapUtilDialogs.h"
#include "dialogs/ui/SmallControls.h"
#include "dialogs/ui/SmallDialogs.h"
#include "dialogs/ui/VarEditorUi.h"
#include "dialogs/ui/VarListTree_dlg.h"
#include "view/ui/DesignMapDialogs.h"

namespace vorn {

// Takes the parts two at a time, description then patterns. For example "Maps
// (*.map)|*.map;*.bak|All files (*.*)|*.*|" splits into five parts, the last one empty, and gives
// "Maps (*.map *.bak);;All files (*)".
QString ToQtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList entries;
  // The bound asks for a complete pair, so the empty part after a closing bar, or a description
  // with nothing behind it, ends the loop instead of being read past the list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses: a description that
    // shows its patterns already ("All files (*.*)") keeps only them.
    if (desc.endsWith(QLatin1Char(')')) && desc.contains(QLatin1Char('(')))
      entries << desc.left(desc.lastIndexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") +
                     patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    else
      entries << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

// The path itself carries the result: it is emptied first, so a cancelled dialog returns false and
// leaves the caller's old path cleared, unlike ChooseSaveAsPath.
bool CGuiDialogHost::ChooseFile(bool open, const std::string& title, const std::string& initial,
                                const std::string& filter, const std::string& defExt, std::string& chosen) {
  chosen.clear();
  OnGui([&] {
    QFileDialog dialog(m_rooms.main.data(), QString::fromStdString(title), QString::fromStdString(initial),
                       ToQtFileFilter(filter));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt appends this suffix to a typed name that has none, so the returned path can differ from
    // what the user typed.
    if (!defExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(defExt));
    // The emptiness check guards first(), which must not be called on an empty list.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first().toStdString();
  });
  return !chosen.empty();
}

// Leaves chosen as it was unless a file is accepted, so a caller can keep its earlier path after a
// cancel.
bool CGuiDialogHost::ChooseSaveAsPath(const std::string& title, const std::string& filter, std::string& chosen) {
  bool ok = false;
  OnGui([&] {
    QFileDialog dialog(m_rooms.main.data(), QString::fromStdString(title), QString(), ToQtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is a negative one: switching it off keeps the question before an existing file is
    // replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first().toStdString();
      ok = true;
    }
  });
  return ok;
}

bool CGuiDialogHost::ChooseFolder(const std::string& start, std::string& chosen) {
  bool ok = false;
  OnGui([&] {
    // BrowseForFolder writes into a plain character buffer of fixed size. Reading it back through
    // c_str() stops at the first null; assigning the whole string would give a path of 4096
    // characters, padding included.
    std::string buffer(4096, '\0');
    ok = BrowseForFolder(m_rooms.main.data(), start.c_str(), buffer.data(), int(buffer.size()));
    if (ok) chosen = buffer.c_str();
  });
  return ok;
}

bool CGuiDialogHost::ChooseComboRow(const std::string& title, const std::vector<std::string>& rows, int chosen,
                                    int& picked) {
  bool ok = false;
  OnGui(
      [&] { ok = PickOneRow(m_rooms.main.data(), title, rows, chosen, "ComboSel.Wnd.cx", "ComboSel.Wnd.cy", picked); });
  return ok;
}

// The editor works on the caller's own variable rather than on a copy made here. A worker that
// asks is blocked until the dialog closes, so it can't touch the variable meanwhile.
bool CGuiDialogHost::VarUI_EditVar(CVar* var, const char* title, CVarList* options) {
  bool ok = false;
  OnGui([&] { ok = EditVarWithGui(m_rooms.main.data(), var, title, options); });
  return ok;
}

bool CGuiDialogHost::EditVarListTree(CVarList* list, const std::string& title, const SVarListTreeOptions& options) {
  bool ok = false;
  OnGui([&] { ok = RunVarListTree(m_rooms.main.data(), list, title, options); });
  return ok;
}

// The text goes both ways: it fills the line at first and is overwritten only when the dialog is
// accepted, so a cancel keeps the caller's text.
bool CGuiDialogHost::PromptText(const std::string& caption, const std::string& prompt, int width, std::string& text) {
  bool ok = false;
  OnGui([&] {
    CTextEdit_dlg dlg(m_rooms.main.data());
    dlg.m_caption = caption;
    dlg.m_note = prompt;
    dlg.m_width = width;
    dlg.m_text = text;
    // 1 is the value of QDialog::Accepted.
    ok = dlg.exec() == 1;
    if (ok) text = dlg.m_text;
  });
  return ok;
}

bool CGuiDialogHost::ViewImageOverlayDialog(IViewHost::SImageDrape& drape) {
  bool ok = false;
  OnGui([&] {
    // The view's current options; the source comes from the dialog's presets.
    SDrapeSettings values;
    values.transparency = drape.transparency;
    values.transColFlag = drape.bgndKeyOn;
    values.transCol = drape.bgndKey;
    values.foreTransColFlag = drape.foreKeyOn;
    values.foreTransCol = drape.foreKey;
    values.blinkFlag = drape.blink;
    // A negative period is raised to 0 before the conversion; as an unsigned number -1 would
    // become 4294967295.
    values.blinkDelay = unsigned(std::max(0, drape.blinkPeriodMs));
    // This return leaves only the lambda: ok is still false and the caller's drape is untouched.
    if (RunImageDrapeDialog(m_rooms.main.data(), values) != 1) return;
    // The drape is replaced as a whole by the converted settings, not patched field by field.
    drape = ToImageDrape(values);
    ok = true;
  });
  return ok;
}

}  // namespace vorn
