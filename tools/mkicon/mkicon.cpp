// mkicon: draws the desktop icons of both programs from one list of shapes
// and writes each as SVG and as PNG at the sizes the icon theme wants, so
// the two forms never drift apart.
//
//   mkicon <output folder>
//
// Writes orvindale.svg, orviset.svg and orvindale-SIZE.png, orviset-SIZE.png
// for SIZE 16, 32, 48, 64, 128 and 256. The sequencer's icon is two beamed
// gold quavers over a keyboard on a night-blue tile (the title picture's
// colours); the setup program's keeps the tile and keyboard and shows three
// gold sliders instead of the notes.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every shape is drawn on a 256 x 256 canvas.
constexpr double kCanvas = 256;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kNight{0x1B, 0x2A, 0x4E};
constexpr Colour kGold{0xF2, 0xC1, 0x4E};
constexpr Colour kIvory{0xFA, 0xF6, 0xE8};
constexpr Colour kInk{0x10, 0x14, 0x20};

enum class Kind { Rect, Ellipse, Polygon };

struct Shape {
  Kind kind;
  Colour colour;
  // Rect: x, y, w, h, corner radius. Ellipse: cx, cy, rx, ry, turn in
  // degrees. Polygon: the points, x then y.
  std::vector<double> v;
};

Shape rect(double x, double y, double w, double h, Colour c, double radius = 0) {
  return {Kind::Rect, c, {x, y, w, h, radius}};
}
Shape ellipse(double cx, double cy, double rx, double ry, double turn, Colour c) {
  return {Kind::Ellipse, c, {cx, cy, rx, ry, turn}};
}
Shape polygon(std::vector<double> points, Colour c) {
  return {Kind::Polygon, c, std::move(points)};
}

// The tile and the keyboard along its foot, shared by both icons.
std::vector<Shape> tile_and_keys() {
  std::vector<Shape> s{rect(12, 12, 232, 232, kNight, 44), rect(36, 160, 184, 60, kIvory, 6)};
  const double key = 184.0 / 7;
  for (int k = 1; k < 7; ++k) s.push_back(rect(36 + k * key - 1.5, 160, 3, 60, kInk));
  for (int k : {1, 2, 4, 5, 6}) s.push_back(rect(36 + k * key - 8, 160, 16, 36, kInk));
  return s;
}

std::vector<Shape> sequencer_icon() {
  auto s = tile_and_keys();
  // Two quavers, beamed: heads leaning as engravers draw them.
  s.push_back(ellipse(84, 126, 20, 14, -22, kGold));
  s.push_back(ellipse(164, 112, 20, 14, -22, kGold));
  s.push_back(rect(96, 44, 9, 82, kGold));
  s.push_back(rect(176, 30, 9, 82, kGold));
  s.push_back(polygon({96, 44, 185, 30, 185, 52, 96, 66}, kGold));
  return s;
}

std::vector<Shape> setup_icon() {
  auto s = tile_and_keys();
  const double x[] = {70, 128, 186}, knob[] = {96, 56, 118};
  for (int i = 0; i < 3; ++i) {
    s.push_back(rect(x[i] - 4, 36, 8, 108, kIvory, 4));
    s.push_back(rect(x[i] - 22, knob[i] - 9, 44, 18, kGold, 5));
  }
  return s;
}

bool inside(const Shape& s, double x, double y) {
  const auto& v = s.v;
  switch (s.kind) {
    case Kind::Rect: {
      if (x < v[0] || y < v[1] || x > v[0] + v[2] || y > v[1] + v[3]) return false;
      double r = v[4];
      double cx = std::clamp(x, v[0] + r, v[0] + v[2] - r);
      double cy = std::clamp(y, v[1] + r, v[1] + v[3] - r);
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    case Kind::Ellipse: {
      double a = v[4] * M_PI / 180, dx = x - v[0], dy = y - v[1];
      double u = dx * std::cos(a) + dy * std::sin(a), w = -dx * std::sin(a) + dy * std::cos(a);
      return (u * u) / (v[2] * v[2]) + (w * w) / (v[3] * v[3]) <= 1;
    }
    case Kind::Polygon: {
      bool in = false;
      size_t n = v.size() / 2;
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    }
  }
  return false;
}

std::string hex(Colour c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::string svg(const std::vector<Shape>& shapes) {
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  char buf[256];
  for (const auto& s : shapes) {
    const auto& v = s.v;
    std::string fill = hex(s.colour);
    switch (s.kind) {
      case Kind::Rect:
        std::snprintf(
            buf, sizeof buf,
            "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n", v[0],
            v[1], v[2], v[3], v[4], fill.c_str());
        break;
      case Kind::Ellipse:
        std::snprintf(buf, sizeof buf,
                      "  <ellipse cx=\"%g\" cy=\"%g\" rx=\"%g\" ry=\"%g\" "
                      "transform=\"rotate(%g %g %g)\" fill=\"%s\"/>\n",
                      v[0], v[1], v[2], v[3], v[4], v[0], v[1], fill.c_str());
        break;
      case Kind::Polygon: {
        std::string pts;
        for (size_t i = 0; i < v.size(); i += 2) {
          std::snprintf(buf, sizeof buf, "%s%g,%g", i ? " " : "", v[i], v[i + 1]);
          pts += buf;
        }
        std::snprintf(buf, sizeof buf, "  <polygon points=\"%s\" fill=\"%s\"/>\n", pts.c_str(),
                      fill.c_str());
        break;
      }
    }
    out += buf;
  }
  return out + "</svg>\n";
}

// RGBA, 8 x 8 samples a pixel; a sample takes the colour of the last shape
// over it.
std::vector<uint8_t> raster(const std::vector<Shape>& shapes, int size) {
  constexpr int kSub = 8;
  std::vector<uint8_t> px(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          double u = (x + (sx + 0.5) / kSub) * kCanvas / size;
          double w = (y + (sy + 0.5) / kSub) * kCanvas / size;
          const Shape* top = nullptr;
          for (const auto& s : shapes)
            if (inside(s, u, w)) top = &s;
          if (!top) continue;
          ++covered;
          r += top->colour.r;
          g += top->colour.g;
          b += top->colour.b;
        }
      uint8_t* p = &px[(size_t(y) * size + x) * 4];
      if (covered) {
        p[0] = uint8_t(std::lround(r / covered));
        p[1] = uint8_t(std::lround(g / covered));
        p[2] = uint8_t(std::lround(b / covered));
      }
      p[3] = uint8_t(covered * 255 / (kSub * kSub));
    }
  return px;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string png(const std::vector<uint8_t>& rgba, int size) {
  std::string raw;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&rgba[size_t(y) * size * 4]), size_t(size) * 4);
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::string z(n, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 9);
  z.resize(n);
  std::string head;
  put32(head, uint32_t(size));
  put32(head, uint32_t(size));
  head += "\x08\x06\x00\x00\x00";  // 8-bit RGBA
  head.resize(13);
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", head);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

bool write(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkicon <output folder>\n");
    return 2;
  }
  std::string dir = argv[1];
  struct {
    const char* name;
    std::vector<Shape> shapes;
  } icons[] = {{"orvindale", sequencer_icon()}, {"orviset", setup_icon()}};
  for (const auto& icon : icons) {
    if (!write(dir + "/" + icon.name + ".svg", svg(icon.shapes))) return 1;
    for (int size : {16, 32, 48, 64, 128, 256}) {
      std::string name = dir + "/" + icon.name + "-" + std::to_string(size) + ".png";
      if (!write(name, png(raster(icon.shapes, size), size))) return 1;
    }
  }
  return 0;
}
