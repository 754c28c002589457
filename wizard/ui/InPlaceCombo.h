#pragma once
// CInPlaceCombo: a drop-down list shown over one cell of a list so that the
// user can pick that cell's value; the owner learns the choice through the
// end callback (GetCurSel: -1 when nothing was chosen). CMyTabCtrl: a tab bar
// whose background erasing can be switched off, for a preview redrawn
// constantly beneath it.
#include <QComboBox>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class CInPlaceCombo : public QObject {
  Q_OBJECT
 public:
  CInPlaceCombo() = default;
  ~CInPlaceCombo() override;

  void ClearItems() { m_items.clear(); }
  void AddItem(const std::string& text) { m_items.push_back(text); }
  void SetEndCallback(std::function<void(void*)> callback, void* user) {
    m_callback = std::move(callback);
    m_user = user;
  }
  void ShowAt(QWidget* parent, int x, int y, int cx, int cy, int dropHeight);
  void SetCurSel(int index);
  int GetCurSel() const { return m_selection; }
  bool IsShown() const { return m_created && m_active; }
  void EndCombo();
  QComboBox* Combo() const { return m_combo; }
  QWidget* Window() const { return m_wnd; }

 private:
  class CCombo;
  QWidget* m_parent = nullptr;
  QWidget* m_wnd = nullptr;
  QComboBox* m_combo = nullptr;
  bool m_created = false;
  bool m_active = false;
  int m_selection = -1;
  std::vector<std::string> m_items;
  std::function<void(void*)> m_callback;
  void* m_user = nullptr;
};

class CMyTabCtrl : public QTabBar {
  Q_OBJECT
 public:
  explicit CMyTabCtrl(QWidget* parent) : QTabBar(parent) {}
  void SetEraseBackground(bool erase) {
    m_erase = erase;
    setAttribute(Qt::WA_OpaquePaintEvent, !erase);
    setAutoFillBackground(erase);
  }
  bool GetEraseBackground() const { return m_erase; }

 private:
  bool m_erase = true;
};

}  // namespace vorn
