#include <QApplication>
#include <clocale>

#include "app/ui/MainFrame.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  // Qt takes the locale from the environment; numbers are read and written
  // in the C locale everywhere in Vorn.
  std::setlocale(LC_NUMERIC, "C");
  vorn::CMainFrame frame;
  frame.show();
  return qapp.exec();
}
