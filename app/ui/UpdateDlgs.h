#pragma once
// The update windows: the self-closing alert of new messages, the update
// manager where the user reads the channels, and its settings window. The
// texts and the period table are decided headless (app/UpdateManager.h).
#include <QDialog>
#include <QTimer>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class CReadOnlyEdit;
class CShellLinkCtrl;
class CUpdateManager;

// "Update notification": a small top-most tool window that counts down
// from 10, once a second, and hides itself after the tenth tick. Made at
// the first alert and afterwards only hidden.
class CUpdateAlertDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 1000;
  static constexpr int kCountdown = 10;

  explicit CUpdateAlertDlg(CUpdateManager& manager);
  // Shows the alert with the number of new messages; true when shown.
  bool ShowAlert();
  void HideAlert();
  // One tick of the countdown (what the timer does).
  void OnTick();

  bool IsShown() const { return m_shown; }
  int GetCountdown() const { return m_countdown; }
  const QTimer& Timer() const { return m_timer; }
  QPushButton* ContinueButton() const { return m_continue; }
  QPushButton* IgnoreButton() const { return m_ignore; }
  void reject() override { HideAlert(); }

 private:
  CUpdateManager& m_manager;
  QTimer m_timer;
  QLabel* m_label;
  QPushButton* m_continue;
  QPushButton* m_ignore;
  int m_count = 0;
  int m_countdown = kCountdown;
  bool m_shown = false;
};

// "Update Manager": the channels and their messages in a tree (bold while
// unread), the selected one's text and link. Selecting a message by mouse
// or key marks it read.
class CUpdateManagerDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CUpdateManagerDlg(CUpdateManager& manager, QWidget* parent = nullptr);

  QTreeWidget* Tree() const { return m_tree; }
  CReadOnlyEdit* TextBox() const { return m_text; }
  CShellLinkCtrl* Link() const { return m_link; }
  QPushButton* HelpButton() const { return m_help; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fill();
  void OnSelection();
  void SetLink(const std::string& url);
  void PlaceLink();

  CUpdateManager& m_manager;
  QTreeWidget* m_tree;
  CReadOnlyEdit* m_text;
  CShellLinkCtrl* m_link;
  QLabel* m_linkLabel;
  QPushButton* m_help;
  QPushButton* m_settings;
};

// "Update settings": how often the start-up check runs.
class CUpdateManagerSettingsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CUpdateManagerSettingsDlg(QWidget* parent = nullptr);
  void accept() override;
  QComboBox* Choice() const { return m_choice; }

 private:
  QComboBox* m_choice;
};

// The screenshot script's help windows with sample messages: "UpdateAlert",
// "UpdateManager" and "WthruAuthor" (the guide's prompt in author mode).
// False for another name.
bool ShowHelpWindowForScreenshot(const std::string& name, QWidget* parent);

}  // namespace vorn
