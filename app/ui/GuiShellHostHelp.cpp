// CGuiShellHost's answers for the Help menu: the walk-through guide's pages
// and its prompt.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <algorithm>

#include "app/VornApp.h"
#include "app/ui/GuiShellHost.h"
#include "dialogs/ui/SmallDialogs.h"

namespace vorn {

namespace {
// A prompt closed by the program rather than by its close box (the
// application quitting closes every window first): closed by the program,
// not the user's Cancel.
class CProgramCloseFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && !event->spontaneous())
      if (auto* dlg = qobject_cast<CTextEdit_dlg*>(watched); dlg && dlg->isVisible()) dlg->done(kTextPromptClosed);
    return false;
  }
};
}  // namespace

void CGuiShellHost::ShowWthru(int page) {
  if (CVornApp* app = GetVornApp()) app->GetWthruGuide().ShowWthru(page);
}

ETextPromptAnswer CGuiShellHost::ShowTextPrompt(STextPrompt& prompt) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return kTextPromptClosed;
  ETextPromptAnswer answer = kTextPromptClosed;
  auto run = [&] {
    CVornApp* vorn = GetVornApp();
    // Nor once a forced close is on its way: a prompt opened after its
    // windows closed would keep the program waiting for a user.
    if (vorn && (vorn->Session().IsShuttingDown() || vorn->IsClosePrepared())) return;
    CTextEdit_dlg dlg(m_rooms.main.data());
    dlg.m_caption = prompt.caption;
    dlg.m_text = prompt.text;
    dlg.m_note = prompt.note;
    dlg.m_fontName = prompt.fontName;
    dlg.m_readOnly = prompt.readOnly;
    dlg.m_resizable = prompt.resizable;
    dlg.m_multiLine = prompt.multiLine;
    dlg.m_keepSelection = prompt.keepSelection;
    dlg.m_posX = prompt.x;
    dlg.m_posY = prompt.y;
    dlg.m_width = prompt.cx;
    dlg.m_height = prompt.cy;
    CProgramCloseFilter filter;
    dlg.installEventFilter(&filter);
    m_prompts.emplace_back(&dlg);
    const int result = dlg.exec();
    std::erase_if(m_prompts, [&dlg](const QPointer<CTextEdit_dlg>& p) { return p.isNull() || p.data() == &dlg; });
    // Anything but OK and Cancel (CloseTextPrompts, the event loop ended)
    // was the program's doing: nothing comes back.
    if (result != kTextPromptOK && result != kTextPromptCancel) return;
    answer = ETextPromptAnswer(result);
    prompt.text = dlg.m_text;
    prompt.x = dlg.m_posX;
    prompt.y = dlg.m_posY;
    prompt.cx = dlg.m_width;
    prompt.cy = dlg.m_height;
  };
  if (OnGuiThread())
    run();
  else if (!QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection))
    return kTextPromptClosed;
  return answer;
}

void CGuiShellHost::CloseTextPrompts() {
  auto close = [this] {
    for (const QPointer<CTextEdit_dlg>& p : std::vector<QPointer<CTextEdit_dlg>>(m_prompts))
      if (p) p->done(kTextPromptClosed);
  };
  if (OnGuiThread())
    close();
  else if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, close, Qt::QueuedConnection);
}

}  // namespace vorn
