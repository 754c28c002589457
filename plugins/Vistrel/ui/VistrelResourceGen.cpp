// Draws the 3D view's default resources into a folder: the elevation
// colour ramp, the detail and water textures and the six faces of the
// default sky box. Run at build time; needs no display.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

namespace {

// Qt picks the file format from the path's suffix. A failure is reported and returned rather than
// ending the run.
bool Save(const QImage& image, const QString& path) {
  if (image.save(path)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// Low to high: sand, grass, forest, rock, snow.
QImage ElevationRamp() {
  QImage image(256, 1, QImage::Format_RGB888);
  const QColor stops[] = {{194, 178, 128}, {96, 160, 64}, {40, 110, 40}, {128, 118, 104}, {245, 245, 250}};
  for (int x = 0; x < 256; ++x) {
    // t runs from 0 to 4 across the five stops. At x = 255 it is exactly 4, so i is held at 3 and
    // f becomes 1, which gives the last stop without reading past the array.
    const double t = x / 255.0 * 4;
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    image.setPixelColor(x, 0, QColor(static_cast<int>(a.red() + (b.red() - a.red()) * f),
                                     static_cast<int>(a.green() + (b.green() - a.green()) * f),
                                     static_cast<int>(a.blue() + (b.blue() - a.blue()) * f)));
  }
  return image;
}

// A grey noise texture around mid grey, which modulates without darkening.
QImage Noise(int size, int base, int spread, quint32 seed, QColor tint) {
  QImage image(size, size, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double wave = std::sin(x * 0.3) * std::cos(y * 0.21);
      // With base 128 and spread 60 the random part adds -30 to 29 and the wave at most 15 either
      // way, so v stays within 83 to 172. The tint then scales each channel: v = 150 with a red of
      // 120 gives 70.
      const int v = base + static_cast<int>(random.bounded(spread)) - spread / 2 + static_cast<int>(wave * spread / 4);
      image.setPixelColor(x, y,
                          QColor(std::clamp(v * tint.red() / 255, 0, 255), std::clamp(v * tint.green() / 255, 0, 255),
                                 std::clamp(v * tint.blue() / 255, 0, 255)));
    }
  return image;
}

// A side face: sky above a hazy horizon at mid height, ground below.
QImage SideFace(int seed) {
  const int size = 256;
  QImage image(size, size, QImage::Format_RGB888);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, size / 2);
  sky.setColorAt(0, QColor(90, 130, 205));
  sky.setColorAt(1, QColor(200, 215, 235));
  painter.fillRect(0, 0, size, size / 2, sky);
  painter.fillRect(0, size / 2, size, size / 2, QColor(110, 120, 100));
  QRandomGenerator random(seed);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 170));
  // Centres lie 30 to 99 pixels down and the vertical radius is at most 13, so a cloud reaches no
  // lower than 112, above the horizon at 128.
  for (int i = 0; i < 6; ++i)
    painter.drawEllipse(QPointF(random.bounded(size), 30 + random.bounded(70)), 20 + random.bounded(30),
                        6 + random.bounded(8));
  // The painter has to let go of the image before the image is returned.
  painter.end();
  return image;
}

QImage Flat(QColor colour) {
  QImage image(64, 64, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vistrel_resgen <folder>\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // Creating the nested folder also creates the target folder itself, which the saves below rely
  // on.
  if (!QDir().mkpath(dir + "/Skybox/Default")) return 1;
  bool ok = Save(ElevationRamp(), dir + "/elev.png");
  // Save stands before "&& ok" so that one failed file does not skip the rest; the failure still
  // reaches the exit code.
  ok = Save(Noise(256, 128, 60, 7, QColor(255, 255, 255)), dir + "/detail.jpg") && ok;
  ok = Save(Noise(256, 150, 40, 11, QColor(120, 170, 255)), dir + "/water.jpg") && ok;
  const char* sides[] = {"front_ypos", "back_yneg", "right_xpos", "left_xneg"};
  for (int i = 0; i < 4; ++i) ok = Save(SideFace(i + 1), dir + "/Skybox/Default/" + sides[i] + ".jpg") && ok;
  // The top and bottom repeat the side faces' uppermost sky colour and ground colour, so the edges
  // of the box meet in the same colour.
  ok = Save(Flat(QColor(90, 130, 205)), dir + "/Skybox/Default/top_zpos.jpg") && ok;
  ok = Save(Flat(QColor(110, 120, 100)), dir + "/Skybox/Default/bottom_zneg.jpg") && ok;
  return ok ? 0 : 1;
}
