/*
 * Shows the messages held by a CUpdateManager in three windows: a countdown alert, a tree of
 * channels with a reading pane, and a small settings dialog. The alert's Continue button opens the
 * manager window through CAppWindowsCall(). That window builds its tree once, in its constructor;
 * after that every change of the current row runs OnSelection, which reads the channel again,
 * marks the message read and refreshes the row, text and link. Rows carry just a channel name and
 * an ID, so no pointer into a message list outlives a call. The functions at the end fill in
 * sample messages and open the windows by name.
 */
#include "app/ui/UpdateDlgs.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/UpdateManager.h"
#include "app/AppWindows.h"
#include "app/VornApp.h"
#include "app/ui/MainFrame.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "dialogs/ui/SmallControls.h"

namespace vorn {

namespace {

constexpr const char* kPeriodPath = "Local.UpdateManager.UpdatePeriod";
constexpr const char* kUpdateHelpPage = "https://vorn.example.org/guide/update-manager.html";
// Item data: the channel's name, and the message's ID (-1 on a channel).
constexpr int kChannelRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

// The item hands out a copy of its font, so the changed copy has to be set back. Starting from
// that copy keeps the font's other attributes.
void SetBold(QTreeWidgetItem* item, bool bold) {
  QFont font = item->font(0);
  font.setBold(bold);
  item->setFont(0, font);
}

// The message of that ID in a copy of a channel's list, or null.
const CVarList* FindMessage(const CVarList& messages, uint32_t id) {
  for (const CVar* item : messages) {
    const CVarList* m = item->As<CVarList>();
    uint32_t other = 0;
    // The result points into the caller's list and is valid only as long as that list lives.
    // Entries that are no list or have no ID are passed over.
    if (m && MessageIdOf(*m, other) && other == id) return m;
  }
  return nullptr;
}

}  // namespace

// ---- CUpdateAlertDlg ----

CUpdateAlertDlg::CUpdateAlertDlg(CUpdateManager& manager)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), m_manager(manager) {
  setWindowTitle(QStringLiteral("Update notification"));
  m_label = new QLabel(QStringLiteral("New updates or alerts have arrived for Vorn."), this);
  m_continue = new QPushButton(QStringLiteral("Continue..."), this);
  m_ignore = new QPushButton(QStringLiteral("Ignore"), this);
  m_continue->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_continue);
  buttons->addWidget(m_ignore);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addLayout(buttons);
  setMinimumWidth(300);
  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, &CUpdateAlertDlg::OnTick);
  connect(m_ignore, &QPushButton::clicked, this, &CUpdateAlertDlg::HideAlert);
  connect(m_continue, &QPushButton::clicked, this, [this] {
    // Hiding comes first, so the countdown has stopped before the manager window opens.
    HideAlert();
    CAppWindowsCall()->ShowUpdateManager();
  });
}

bool CUpdateAlertDlg::ShowAlert() {
  // An alert already on screen is left alone: the countdown is not restarted and the messages are
  // not counted again.
  if (m_shown) return true;
  int total = 0, unread = 0;
  // Only the third count is kept, for the caption OnTick builds; the other two are needed just to
  // make the call.
  m_manager.CountMessages(total, unread, m_count);
  m_countdown = kCountdown;
  show();
  m_shown = true;
  m_timer.start();
  return true;
}

void CUpdateAlertDlg::HideAlert() {
  // Ignore, Continue, the end of the countdown and reject() all come through here, so a call on a
  // hidden alert must do nothing.
  if (!m_shown) return;
  m_timer.stop();
  hide();
  m_shown = false;
}

// ShowAlert sets the countdown to 10 and the decrement comes before the test: the first tick shows
// 9, the ninth shows 1, and the tenth reaches 0 and hides the window.
void CUpdateAlertDlg::OnTick() {
  // The texts change on the ticks only: the first after a second.
  if (--m_countdown <= 0) {
    HideAlert();
    return;
  }
  setWindowTitle(QString::fromStdString(UpdateAlertCaption(m_count)));
  m_ignore->setText(QString::fromStdString(UpdateAlertIgnoreText(m_countdown)));
}

// ---- CUpdateManagerDlg ----

CUpdateManagerDlg::CUpdateManagerDlg(CUpdateManager& manager, QWidget* parent) : QDialog(parent), m_manager(manager) {
  setWindowTitle(QStringLiteral("Update Manager"));
  setWindowIcon(CMainFrame::AppIcon());
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderHidden(true);
  m_text = new CReadOnlyEdit(this);
  m_text->SetTextColour(QColor(0, 0, 180));
  m_text->SetBkColour(QColor(255, 255, 255));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  m_help = new QPushButton(QStringLiteral("Help!"), this);
  m_settings = new QPushButton(QStringLiteral("Settings..."), this);
  ok->setDefault(true);
  auto* panes = new QHBoxLayout;
  panes->addWidget(m_tree, 1);
  panes->addWidget(m_text, 1);
  auto* buttons = new QHBoxLayout;
  m_linkLabel = new QLabel(QStringLiteral("Message link:"), this);
  buttons->addWidget(m_linkLabel);
  // Room for the link, which sits beside its label.
  buttons->addStretch(1);
  buttons->addWidget(m_help);
  buttons->addWidget(m_settings);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panes, 1);
  layout->addLayout(buttons);
  resize(660, 360);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_help, &QPushButton::clicked, this, [] {
    // The path setting when the user has one, else the guide's page.
    std::string page = kUpdateHelpPage;
    if (CVornApp* app = GetVornApp()) app->GetPathSetting("Vorn.Website.UpdateHelp", page);
    OpenShellTarget(page);
  });
  connect(m_settings, &QPushButton::clicked, this, [this] {
    CUpdateManagerSettingsDlg dlg(this);
    dlg.exec();
  });
  // The link must exist before OnSelection runs below, because SetLink writes to it. It is not
  // added to a layout, so PlaceLink positions it by hand.
  m_link = new CShellLinkCtrl;
  m_link->Create(this, "", "");
  m_link->Show();
  Fill();
  // Mouse and keys both move the current item.
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CUpdateManagerDlg::OnSelection);
  // The signal was not yet connected while Fill ran, so the text and link get their first contents
  // from this direct call.
  OnSelection();
}

void CUpdateManagerDlg::Fill() {
  m_tree->clear();
  for (const std::string& channel : m_manager.GetChannelNames()) {
    int total = 0, unread = 0, fresh = 0;
    CVarList messages;
    // A channel that cannot be counted or copied gets no row at all.
    if (!m_manager.CountChannelMessages(channel, total, unread, fresh) ||
        !m_manager.CopyChannelMessages(channel, messages))
      continue;
    auto* top = new QTreeWidgetItem(m_tree, {QString::fromStdString(ChannelItemText(channel, total, unread))});
    top->setData(0, kChannelRole, QString::fromStdString(channel));
    top->setData(0, kIdRole, -1);
    SetBold(top, unread > 0);
    for (const CVar* item : messages) {
      const CVarList* m = item->As<CVarList>();
      uint32_t id = 0;
      // A message without a readable ID is left out, since OnSelection could not find it again.
      if (!m || !MessageIdOf(*m, id)) continue;
      auto* child = new QTreeWidgetItem(top, {QString::fromStdString(MessageItemText(*m))});
      child->setData(0, kChannelRole, QString::fromStdString(channel));
      // Widening to 64 bits keeps an ID above 2147483647 positive, so it cannot be mistaken for
      // the -1 that marks a channel.
      child->setData(0, kIdRole, qint64(id));
      SetBold(child, !m_manager.IsRead(channel, id));
    }
    // Channels with something unread start open, the others folded.
    top->setExpanded(unread > 0);
  }
}

void CUpdateManagerDlg::OnSelection() {
  QTreeWidgetItem* item = m_tree->currentItem();
  if (!item) {
    m_text->setPlainText(QStringLiteral("No message selected"));
    SetLink({});
    return;
  }
  const std::string channel = item->data(0, kChannelRole).toString().toStdString();
  const qint64 id = item->data(0, kIdRole).toLongLong();
  // Declared out here because message points into this copy, which has to last until the text and
  // URL have been read.
  CVarList messages;
  const CVarList* message = nullptr;
  if (id >= 0 && m_manager.CopyChannelMessages(channel, messages)) message = FindMessage(messages, uint32_t(id));
  // Reached for a channel row, whose ID is -1, and also for a message that is no longer in the
  // channel since the tree was filled. Both show the channel's summary instead.
  if (!message) {
    int total = 0, unread = 0, fresh = 0;
    if (m_manager.CountChannelMessages(channel, total, unread, fresh))
      m_text->setPlainText(QString::fromStdString(ChannelInfoText(channel, total, unread)));
    else
      m_text->setPlainText(QStringLiteral("No channel selected"));
    SetLink({});
    return;
  }
  // The flag is set before the channel is counted again, so the parent's text already reflects it.
  // If this was the only unread message, the count comes back as 0 and the channel loses its bold
  // type too.
  m_manager.SetReadFlag(channel, uint32_t(id));
  SetBold(item, false);
  if (QTreeWidgetItem* top = item->parent()) {
    int total = 0, unread = 0, fresh = 0;
    if (m_manager.CountChannelMessages(channel, total, unread, fresh)) {
      top->setText(0, QString::fromStdString(ChannelItemText(channel, total, unread)));
      if (unread == 0) SetBold(top, false);
    }
  }
  m_text->setPlainText(QString::fromStdString(MessageInfoText(*message)));
  // A message without a URL gives null here, which becomes an empty string and shows as "N/A".
  const std::string* url = message->FindData<std::string>("URL");
  SetLink(url ? *url : std::string());
}

void CUpdateManagerDlg::SetLink(const std::string& url) {
  // Only an http/https address becomes a target: the text came from the
  // network, and anything else is shown, never opened.
  if (url.empty()) {
    m_link->SetText("N/A");
    m_link->SetTarget({});
  } else {
    m_link->SetText(url);
    m_link->SetTarget(IsWebLink(url) ? url : std::string());
  }
  PlaceLink();
}

void CUpdateManagerDlg::PlaceLink() {
  const QRect label = m_linkLabel->geometry();
  // The link starts 8 pixels past the label's right edge and is centred on its height. With the
  // label's centre at y 340 and a link 20 high, its top lands at 330.
  m_link->move(label.right() + 8, label.center().y() - m_link->height() / 2);
}

void CUpdateManagerDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceLink();
}

void CUpdateManagerDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The layout moves the label when the size changes, and the link has to follow it.
  PlaceLink();
}

// ---- CUpdateManagerSettingsDlg ----

CUpdateManagerSettingsDlg::CUpdateManagerSettingsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Update settings"));
  m_choice = new QComboBox(this);
  // The entries keep the table's order, because the conversions between period and choice work on
  // the index in this box.
  for (const char* choice : kUpdatePeriodChoices) m_choice->addItem(QString::fromUtf8(choice));
  // 14 stands when there is no application object, and is also passed as the fallback for the
  // setting.
  int period = 14;
  if (CVornApp* app = GetVornApp()) period = app->Settings().GetAppValueOr(kPeriodPath, int32_t(14));
  m_choice->setCurrentIndex(UpdateChoiceOfPeriod(period));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CUpdateManagerSettingsDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Automatically check for updates:"), this));
  layout->addWidget(m_choice);
  layout->addLayout(buttons);
}

// The period is written only on this path; Cancel goes to reject() and leaves the setting
// untouched.
void CUpdateManagerSettingsDlg::accept() {
  if (CVornApp* app = GetVornApp())
    app->Settings().SetAppValueT(kPeriodPath, int32_t(UpdatePeriodOfChoice(m_choice->currentIndex())));
  QDialog::accept();
}

namespace {
void AddSampleMessages(CUpdateManager& manager) {
  struct SSample {
    const char* channel;
    uint32_t id;
    const char* title;
    const char* date;
    const char* body;
    const char* url;
  };
  const SSample samples[] = {
      {"Alerts", 2, "Scheduled server maintenance", "02-03-2026", "The update server is offline on Sunday.", ""},
      {"Std-release", 14, "Vorn 2.9.98 released", "11-05-2026",
       "This release speeds up erosion and fixes the water table display.", "https://vorn.example.org/downloads/"},
      {"Std-release", 12, "Vorn 2.9.97 released", "20-02-2026", "Texture maps export faster.", ""},
      {"Std-dev", 31, "Development build 2.9.99.3", "01-06-2026", "New light-map options for testing.", ""},
  };
  manager.InitChannels();
  for (const SSample& s : samples) {
    // Skipping known IDs lets the samples be requested repeatedly without adding duplicates.
    if (manager.HasMessage(s.channel, s.id)) continue;
    CVar message;
    message.Create(VarID_varlist, "");
    CVarList* l = message.As<CVarList>();
    l->SetValueA("ID", s.id);
    l->SetValueA("Title", std::string(s.title));
    l->SetValueA("Date", std::string(s.date));
    l->SetValueA("Message", std::string(s.body));
    // The field is left out when empty, so such a sample also shows the window without a link.
    if (*s.url) l->SetValueA("URL", std::string(s.url));
    manager.AddMessage(s.channel, s.id, *l);
  }
  // One message is marked read so that the tree shows both plain and bold rows.
  manager.SetReadFlag("Std-release", 12);
}
}  // namespace

bool ShowHelpWindowForScreenshot(const std::string& name, QWidget* parent) {
  CVornApp* app = GetVornApp();
  if (!app) return false;
  if (name == "UpdateAlert") {
    AddSampleMessages(app->GetUpdateManager());
    return CAppWindowsCall()->ShowUpdateAlert();
  }
  if (name == "UpdateManager") {
    AddSampleMessages(app->GetUpdateManager());
    CUpdateManagerDlg dlg(app->GetUpdateManager(), parent);
    // Picks the first message of the second channel row, if both exist. This runs OnSelection, so
    // the window opens with text and link filled in and that message marked read.
    if (QTreeWidgetItem* release = dlg.Tree()->topLevelItem(1); release && release->childCount() > 0)
      dlg.Tree()->setCurrentItem(release->child(0));
    dlg.exec();
    return true;
  }
  if (name == "WthruAuthor") {
    // The flags and the prompt's text are put in place before the guide is asked to show it.
    app->Settings().SetAppValueT("Local.Wthru.AuthorMode", true);
    app->Settings().SetAppValueT("Local.Wthru.Enabled", true);
    app->SetString("Wthru.Start.1",
                   "Welcome to Vorn!\r\n\r\nThis guide shows you around as you make your first terrain. Press OK "
                   "for the next page, or Cancel to switch the guide off.");
    return app->GetWthruGuide().ShowWthru(0);
  }
  return false;
}

}  // namespace vorn
