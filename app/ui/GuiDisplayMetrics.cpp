/*
 * Answers questions about DPI and fonts by casting the opaque handles back to QWidget and QFont.
 * Fonts made by CreateFont are recorded in a set behind a lock, which lets DestroyFont recognise
 * its own pointers and the destructor free what remains.
 */
#include "app/ui/GuiDisplayMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app/VornApp.h"
#include "core/WindowSettings.h"

namespace vorn {

CGuiDisplayMetrics::~CGuiDisplayMetrics() {
  for (QFont* f : m_fonts) delete f;
}

// Without a window the primary screen decides; without a GUI application or a screen the answer is
// 96.
int CGuiDisplayMetrics::GetWndDPI(const void* window) {
  const auto* w = static_cast<const QWidget*>(window);
  if (w) return w->logicalDpiX();
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Adding 0.5 rounds to the nearest whole number: 143.6 gives 144.
  return screen ? int(screen->logicalDotsPerInchX() + 0.5) : 96;
}

void* CGuiDisplayMetrics::CreateFont(const SStdFontDesc& desc) {
  auto* font = new QFont(QString::fromStdString(desc.family));
  // Qt accepts only positive pixel sizes, so a height of 0 or less keeps the font's default size.
  if (desc.height > 0) font->setPixelSize(desc.height);
  // Weights outside the range are pulled to its ends: 1000 becomes 900.
  font->setWeight(QFont::Weight(std::clamp(desc.weight, 100, 900)));
  font->setItalic(desc.italic);
  std::lock_guard lock(m_fontsLock);
  m_fonts.insert(font);
  return font;
}

void CGuiDisplayMetrics::DestroyFont(void* native) {
  std::lock_guard lock(m_fontsLock);
  // Only a pointer found in the set is deleted, so null or a handle from GetStdFontHandle is
  // ignored.
  if (m_fonts.erase(static_cast<QFont*>(native))) delete static_cast<QFont*>(native);
}

bool CGuiDisplayMetrics::GetFontMetrics(const void* window, float& avgCharWidth, int& height) {
  const auto* w = static_cast<const QWidget*>(window);
  const QFont font = w ? w->font() : QApplication::font();
  const QFontMetricsF fm(font);
  // The average is taken over the 52 letters: a total advance of 390 gives 7.5.
  avgCharWidth =
      float(fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
  height = int(fm.height() + 0.5);
  return avgCharWidth > 0 && height > 0;
}

void* CGuiDisplayMetrics::GetStdFontHandle(const std::string& name) {
  CVornApp* app = GetVornApp();
  const CStdFont* font = app ? app->GetStdFont(name.c_str()) : nullptr;
  if (font && font->Native()) return font->Native();
  // The member is refreshed on each fallback, so the returned address stays valid as long as this
  // object and follows changes of the application's font.
  m_systemFont = QApplication::font();
  return &m_systemFont;
}

bool CGuiDisplayMetrics::GetSystemFont(SStdFontDesc& desc) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  desc.family = font.family().toStdString();
  desc.height = fm.height();
  desc.width = fm.averageCharWidth();
  desc.weight = font.weight();
  desc.italic = font.italic();
  return true;
}

}  // namespace vorn
