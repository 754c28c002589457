/*
 * Shows a combo box over a cell and reports its end through one callback. ShowAt builds or reuses
 * the window, fills it from the stored items and opens the list; picking an entry, closing the
 * list or pressing Enter or Escape leads to EndCombo.
 */
#include "wizard/ui/InPlaceCombo.h"

#include <QKeyEvent>
#include <algorithm>
#include <QPointer>

namespace vorn {

// The combo box that ends its owner when its list closes or Enter is pressed.
class CInPlaceCombo::CCombo : public QComboBox {
 public:
  CCombo(CInPlaceCombo& owner, QWidget* parent) : QComboBox(parent), m_owner(owner) {}
  void hidePopup() override {
    QComboBox::hidePopup();
    if (!m_owner.IsShown()) return;
    m_owner.m_selection = currentIndex();
    m_owner.EndCombo();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
      // Escape ends the edit too, but leaves the selection as it was.
      if (event->key() != Qt::Key_Escape) m_owner.m_selection = currentIndex();
      m_owner.EndCombo();
      return;
    }
    QComboBox::keyPressEvent(event);
  }

 private:
  CInPlaceCombo& m_owner;
};

CInPlaceCombo::~CInPlaceCombo() {
  m_items.clear();
  // The window belongs to its parent; it may be gone already.
}

void CInPlaceCombo::ShowAt(QWidget* parent, int x, int y, int cx, int cy, int dropHeight) {
  // Deleting the old window runs the destroyed handler, which clears the pointers, so the new ones
  // are assigned after it. The same handler covers a parent that deletes the window itself.
  if (!m_created || parent != m_parent) {
    delete m_wnd;
    m_parent = parent;
    m_wnd = new QWidget(parent);
    auto* combo = new CCombo(*this, m_wnd);
    m_combo = combo;
    connect(combo, &QComboBox::activated, this, [this](int index) {
      if (!IsShown()) return;
      m_selection = index;
      EndCombo();
    });
    connect(m_wnd, &QObject::destroyed, this, [this] {
      m_created = m_active = false;
      m_wnd = nullptr;
      m_combo = nullptr;
    });
    m_created = true;
  }
  m_wnd->setGeometry(x, y, cx, cy);
  m_wnd->show();
  m_combo->setGeometry(0, 0, cx, cy);
  m_combo->setMaxVisibleItems(std::max(1, dropHeight / std::max(1, m_combo->fontMetrics().height() + 4)));
  m_combo->blockSignals(true);
  m_combo->clear();
  for (const std::string& item : m_items) m_combo->addItem(QString::fromStdString(item));
  m_combo->setCurrentIndex(-1);
  m_combo->blockSignals(false);
  m_active = true;
  const int stored = m_selection;
  m_combo->setFocus();
  // SetCurSel reaches the widget only while m_active is set; an index chosen before ShowAt was
  // merely stored until now.
  SetCurSel(stored);
  m_combo->showPopup();
}

void CInPlaceCombo::SetCurSel(int index) {
  if (IsShown()) {
    m_combo->blockSignals(true);
    m_combo->setCurrentIndex(index);
    m_combo->blockSignals(false);
    m_selection = m_combo->currentIndex();
  } else {
    m_selection = index;
  }
}

void CInPlaceCombo::EndCombo() {
  if (!IsShown()) return;
  // Cleared before hiding, because a closing list calls hidePopup, which would otherwise end the
  // edit a second time.
  m_active = false;
  QPointer<QWidget> wnd = m_wnd;
  if (wnd) wnd->hide();
  if (m_callback) m_callback(m_user);
}

}  // namespace vorn
