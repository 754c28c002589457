#pragma once
// The small controls every dialog shares: a hyperlink label, a coloured
// push button, a read-only edit with its own colours, and the folder
// browser. The rules they share with tests live in dialogs/SmallDialogRules.h.
#include <QColor>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

namespace vorn {

// A label that opens its target (OpenShellTarget) when clicked; drawn as a
// link only when it has a target.
class CShellLinkCtrl : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kLinkColour = qRgb(0, 102, 204);
  static constexpr QRgb kHoverColour = qRgb(221, 136, 0);
  // SetPos flags: measure x from the right, y from the bottom.
  enum : int { kFromRight = 1, kFromBottom = 4 };

  CShellLinkCtrl();
  // False when already created or without a dialog; the label starts hidden.
  bool Create(QWidget* dialog, const std::string& text, const std::string& target);
  bool Show();
  bool Hide();
  // Position in the parent's dialog units (flags kFromRight, kFromBottom).
  bool SetPos(int x, int y, int flags);
  void SetTarget(const std::string& target);
  void SetText(const std::string& text);
  // Sizes the label and turns auto size off.
  void SetSize(int width, int height);

  const std::string& GetText() const { return m_text; }
  const std::string& GetTarget() const { return m_target; }
  bool IsCreated() const { return m_created; }
  bool IsShown() const { return m_shown; }
  bool IsHover() const { return m_hover; }
  bool HasLinkLook() const { return m_linkLook; }
  QRect TextRect() const { return m_textRect; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool HitTest(const QPoint& p) const;
  QFont LinkFont() const;

  QWidget* m_parent = nullptr;
  QRect m_textRect;
  bool m_created = false;
  bool m_shown = false;
  bool m_measure = true;
  bool m_hover = false;
  std::string m_text = "ShellLink";
  std::string m_target;
  bool m_linkLook = false;
  bool m_autoSize = true;
};

// A push button drawn with its own face and text colours and the classic
// frame: the frame code (ClrButtonFrameCode) picks outline and edges.
class CClrButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CClrButton(QWidget* parent = nullptr);
  void SetColours(QColor text, QColor face);
  void SetColoursEx(QColor text, QColor face, QColor disabledFace);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_text, m_face, m_disabledFace;
  // The system's edges, read at construction.
  QColor m_light3d, m_highlight, m_shadow, m_darkShadow;
};

// A read-only edit with its own text and background colours.
class CReadOnlyEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CReadOnlyEdit(QWidget* parent = nullptr);
  void SetBkColour(QColor colour);
  void SetTextColour(QColor colour);
  // Returns the previous flag; off: the parent's colours apply.
  bool EnableColours(bool enable);

 private:
  void ApplyColours();
  QColor m_text = QColor(0, 0, 0);
  QColor m_bk;  // invalid until given
  bool m_ownColours = true;
};

// The folder dialog (folders only) from `start` or the current folder. The
// buffer must hold at least 260 characters; the chosen path is copied with
// at most length - 1 of them. False when cancelled.
bool BrowseForFolder(QWidget* owner, const char* start, char* buffer, int length);

}  // namespace vorn
