/*
 * Builds a fixed dialog of a read-only info box, an OK button and a licence link. Qt layouts place
 * the first two; the link stays outside them and is positioned when the dialog is shown.
 */
#include "app/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Utils.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

std::string CAboutDlg::InfoText() {
  return "Vorn\n\nVersion: " + GetVersionStr() + "\nBuild date: " + kBuildDate;
}

CAboutDlg::CAboutDlg(const std::string& programDir, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Vorn"));
  auto* group = new QGroupBox(QStringLiteral("Application info"), this);
  m_info = new QPlainTextEdit(group);
  m_info->setReadOnly(true);
  m_info->setPlainText(QString::fromStdString(InfoText()));
  m_info->setMinimumSize(280, 90);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(m_info);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  // The link is not a layout item, so without this reserved strip the OK button could cover it.
  layout->addSpacing(20);  // room for the licence link below
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "View license text", programDir + "/Vorn_EULA.rtf");
  m_link->Show();
}

void CAboutDlg::showEvent(QShowEvent* event) {
  // The base handler runs first; the link is placed from the bottom edge, so its position depends
  // on the dialog's final height.
  QDialog::showEvent(event);
  // The link sits 7 dialog units from the left and 6 from the bottom once
  // the dialog has its size.
  m_link->SetPos(7, 6, CShellLinkCtrl::kFromBottom);
}

}  // namespace vorn
