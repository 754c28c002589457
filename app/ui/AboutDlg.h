#pragma once
// The About box (command 57664): the program's name, version and build
// date, and a link to the licence text in the program folder.
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace vorn {

class CShellLinkCtrl;

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kBuildDate = "12-Jul-2010";
  // programDir: where the licence file is looked for.
  explicit CAboutDlg(const std::string& programDir, QWidget* parent = nullptr);
  // The info edit's text: "Vorn", a blank line, version, build date.
  static std::string InfoText();

  QPlainTextEdit* InfoEdit() const { return m_info; }
  CShellLinkCtrl* LicenseLink() const { return m_link; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* m_info;
  CShellLinkCtrl* m_link;
};

}  // namespace vorn
