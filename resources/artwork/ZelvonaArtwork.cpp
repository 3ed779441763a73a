// Draws the setup program's artwork: the main icon (128, 48, 32 and 16 px,
// 32 bits per pixel), the logo beside the pages (250 x 335, 24 bits per pixel)
// and the Help button's picture (20 x 20, 24 bits per pixel).
//
//   ZelvonaArtwork <output folder>   writes Zelvona.ico, Logo.bmp, HelpButton.bmp
//
// Plain C++ with no libraries, so any build host can run it: shapes are
// coverage functions sampled several times per pixel and blended in layers.
// The colours and shapes below are the artwork's source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Color {
    double r, g, b;
};
constexpr Color kNavy{0.05, 0.13, 0.27};
constexpr Color kDeepBlue{0.07, 0.25, 0.47};
constexpr Color kTeal{0.09, 0.52, 0.58};
constexpr Color kGold{0.96, 0.74, 0.26};
constexpr Color kWhite{1, 1, 1};

Color Mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
    double x, y;
};
using Shape = std::function<bool(double x, double y)>;

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), rgb_(w * h, {0, 0, 0}), alpha_(w * h, 0) {}
    int Width() const { return w_; }
    int Height() const { return h_; }

    // Paints `color(x, y)` where `shape` holds, with `opacity`.
    void Fill(const Shape& shape, const std::function<Color(double, double)>& color, double opacity = 1) {
        // Small pictures need finer sampling for clean edges; large ones need speed.
        const int n = std::max(w_, h_) <= 48 ? 8 : 4;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int inside = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx)
                        inside += shape(x + (sx + 0.5) / n, y + (sy + 0.5) / n);
                if (!inside)
                    continue;
                const double a = opacity * inside / (n * n);
                const Color c = color(x + 0.5, y + 0.5);
                Color& dst = rgb_[y * w_ + x];
                double& da = alpha_[y * w_ + x];
                const double outA = a + da * (1 - a);
                dst = {(c.r * a + dst.r * da * (1 - a)) / outA, (c.g * a + dst.g * da * (1 - a)) / outA,
                       (c.b * a + dst.b * da * (1 - a)) / outA};
                da = outA;
            }
    }
    void Fill(const Shape& shape, Color color, double opacity = 1) {
        Fill(shape, [color](double, double) { return color; }, opacity);
    }

    Color Pixel(int x, int y) const { return rgb_[y * w_ + x]; }
    double Alpha(int x, int y) const { return alpha_[y * w_ + x]; }

private:
    int w_, h_;
    std::vector<Color> rgb_;
    std::vector<double> alpha_;
};

// ---- shapes ---------------------------------------------------------------

bool InPolygon(const std::vector<Point>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double SegmentDistance(Point a, Point b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    return std::sqrt(px * px + py * py);
}

Shape Strokes(std::vector<std::vector<Point>> lines, double halfWidth) {
    return [lines = std::move(lines), halfWidth](double x, double y) {
        for (const auto& line : lines)
            for (size_t i = 0; i + 1 < line.size(); ++i)
                if (SegmentDistance(line[i], line[i + 1], x, y) <= halfWidth)
                    return true;
        return false;
    };
}

Shape Circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// The brand's shield: flat top with rounded shoulders, straight sides, and a
// curved taper to a point. (cx, top) and the shield's width and height.
std::vector<Point> ShieldOutline(double cx, double top, double width, double height) {
    std::vector<Point> pts;
    const double hw = width / 2;
    const double shoulder = height * 0.42;
    pts.push_back({cx - hw, top + height * 0.08});
    // the top edge dips gently in the middle
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        const double x = cx - hw + width * t;
        const double dip = std::sin(t * M_PI) * height * 0.05;
        const double rise = (1 - std::abs(2 * t - 1)) * 0;
        pts.push_back({x, top + dip + rise});
    }
    pts.push_back({cx + hw, top + height * 0.08});
    pts.push_back({cx + hw, top + shoulder});
    // right side: quadratic curve to the point
    for (int i = 1; i <= 24; ++i) {
        const double t = i / 24.0;
        const Point p0{cx + hw, top + shoulder}, p1{cx + hw, top + height * 0.78}, p2{cx, top + height};
        pts.push_back({(1 - t) * (1 - t) * p0.x + 2 * (1 - t) * t * p1.x + t * t * p2.x,
                       (1 - t) * (1 - t) * p0.y + 2 * (1 - t) * t * p1.y + t * t * p2.y});
    }
    for (int i = 1; i <= 24; ++i) {
        const double t = i / 24.0;
        const Point p0{cx, top + height}, p1{cx - hw, top + height * 0.78}, p2{cx - hw, top + shoulder};
        pts.push_back({(1 - t) * (1 - t) * p0.x + 2 * (1 - t) * t * p1.x + t * t * p2.x,
                       (1 - t) * (1 - t) * p0.y + 2 * (1 - t) * t * p1.y + t * t * p2.y});
    }
    return pts;
}

std::vector<Point> Scaled(const std::vector<Point>& pts, double cx, double cy, double factor) {
    std::vector<Point> out;
    for (const Point& p : pts)
        out.push_back({cx + (p.x - cx) * factor, cy + (p.y - cy) * factor});
    return out;
}

// Stroke letters on a 4 x 6 grid, for the wordmark.
std::vector<std::vector<Point>> Glyph(char c) {
    switch (c) {
    case 'Z': return {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
    case 'E': return {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    case 'L': return {{{0, 0}, {0, 6}, {4, 6}}};
    case 'V': return {{{0, 0}, {2, 6}, {4, 0}}};
    case 'N': return {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    case 'A': return {{{0, 6}, {2, 0}, {4, 6}}, {{0.75, 3.8}, {3.25, 3.8}}};
    case 'O': {
        std::vector<Point> ring;
        for (int i = 0; i <= 48; ++i) {
            const double a = i * 2 * M_PI / 48;
            ring.push_back({2 + 2 * std::cos(a), 3 + 3 * std::sin(a)});
        }
        return {ring};
    }
    case '2': {
        std::vector<Point> s;
        for (int i = 0; i <= 16; ++i) {
            const double a = M_PI + i * (M_PI * 1.25) / 16;
            s.push_back({2 + 2 * std::cos(a), 2 + 2 * std::sin(a)});
        }
        s.push_back({0, 6});
        s.push_back({4, 6});
        return {s};
    }
    case '0': {
        std::vector<Point> ring;
        for (int i = 0; i <= 48; ++i) {
            const double a = i * 2 * M_PI / 48;
            ring.push_back({2 + 2 * std::cos(a), 3 + 3 * std::sin(a)});
        }
        return {ring};
    }
    case '.': return {{{2, 6}, {2, 6}}};
    default: return {};
    }
}

// A text of stroke letters; `unit` is the grid's size in pixels.
Shape Wordmark(const std::string& text, double left, double top, double unit, double tracking, double halfWidth) {
    std::vector<std::vector<Point>> lines;
    double x = left;
    for (char c : text) {
        for (auto line : Glyph(c)) {
            for (Point& p : line)
                p = {x + p.x * unit, top + p.y * unit};
            lines.push_back(line);
        }
        x += (c == '.' ? 2 : 4) * unit + tracking;
    }
    return Strokes(lines, halfWidth);
}

double WordmarkWidth(const std::string& text, double unit, double tracking) {
    double w = 0;
    for (char c : text)
        w += (c == '.' ? 2 : 4) * unit + tracking;
    return w - tracking;
}

// The emblem: a shield in blue and teal, a gold rim and a white "Z".
void DrawEmblem(Canvas& canvas, double cx, double top, double width) {
    const double height = width * 1.2;
    const auto outline = ShieldOutline(cx, top, width, height);
    const double midY = top + height / 2;
    canvas.Fill([&](double x, double y) { return InPolygon(outline, x, y); }, kGold);
    const auto inner = Scaled(outline, cx, midY, 0.88);
    canvas.Fill([&](double x, double y) { return InPolygon(inner, x, y); },
                [&](double x, double y) {
                    const double t = std::clamp((y - top) / height + (x - cx) / width * 0.3, 0.0, 1.0);
                    return Mix(kTeal, kDeepBlue, t);
                });
    // a light sheen across the upper left half
    canvas.Fill([&](double x, double y) { return InPolygon(inner, x, y) && (x - cx) + (y - midY) * 0.9 < 0; },
                kWhite, 0.12);
    const double u = width * 0.085;
    const double zw = 4 * u, zh = 6 * u;
    canvas.Fill(Wordmark("Z", cx - zw / 2, midY - zh / 2 - height * 0.04, u, 0, std::max(0.7, width * 0.06)),
                kWhite);
}

// ---- files ----------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back((v >> (8 * i)) & 0xFF);
}
uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

void InfoHeader(std::vector<uint8_t>& b, int w, int h, int bits, uint32_t imageSize) {
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, 0);
    Put32(b, imageSize);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
}

// 24-bit BMP; transparent parts show `background`.
std::vector<uint8_t> Bmp24(const Canvas& c, Color background) {
    const int stride = (c.Width() * 3 + 3) & ~3;
    const uint32_t imageSize = stride * c.Height();
    std::vector<uint8_t> b = {'B', 'M'};
    Put32(b, 14 + 40 + imageSize);
    Put32(b, 0);
    Put32(b, 14 + 40);
    InfoHeader(b, c.Width(), c.Height(), 24, imageSize);
    for (int y = c.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < c.Width(); ++x) {
            const Color p = Mix(background, c.Pixel(x, y), c.Alpha(x, y));
            b.push_back(Byte(p.b));
            b.push_back(Byte(p.g));
            b.push_back(Byte(p.r));
        }
        b.resize(b.size() + (stride - c.Width() * 3), 0);
    }
    return b;
}

// One icon image: a 32-bit DIB with alpha, then its AND mask.
std::vector<uint8_t> IconImage(const Canvas& c) {
    std::vector<uint8_t> b;
    const int maskStride = ((c.Width() + 31) / 32) * 4;
    InfoHeader(b, c.Width(), c.Height() * 2, 32, c.Width() * c.Height() * 4 + maskStride * c.Height());
    for (int y = c.Height() - 1; y >= 0; --y)
        for (int x = 0; x < c.Width(); ++x) {
            const Color p = c.Pixel(x, y);
            b.push_back(Byte(p.b));
            b.push_back(Byte(p.g));
            b.push_back(Byte(p.r));
            b.push_back(Byte(c.Alpha(x, y)));
        }
    for (int y = c.Height() - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < c.Width(); ++x)
            if (c.Alpha(x, y) < 0.5)
                row[x / 8] |= 0x80 >> (x % 8);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

std::vector<uint8_t> Ico(const std::vector<Canvas>& images) {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(images.size()));
    std::vector<std::vector<uint8_t>> data;
    for (const Canvas& c : images)
        data.push_back(IconImage(c));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        b.push_back(images[i].Width() >= 256 ? 0 : images[i].Width());
        b.push_back(images[i].Height() >= 256 ? 0 : images[i].Height());
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, static_cast<uint32_t>(data[i].size()));
        Put32(b, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const auto& d : data)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// ---- the pictures ---------------------------------------------------------

Canvas Icon(int size) {
    Canvas c(size, size);
    const double s = size;
    // Small sizes get a wider shield and a thicker rim to stay legible.
    const double width = s * (size <= 16 ? 0.84 : 0.78);
    DrawEmblem(c, s / 2, (s - width * 1.2) / 2, width);
    return c;
}

Canvas Logo() {
    Canvas c(250, 335);
    const double w = c.Width(), h = c.Height();
    auto all = [](double, double) { return true; };
    c.Fill(all, [&](double x, double y) {
        const double t = std::clamp(y / h * 0.85 + x / w * 0.15, 0.0, 1.0);
        return t < 0.55 ? Mix(kNavy, kDeepBlue, t / 0.55) : Mix(kDeepBlue, kTeal, (t - 0.55) / 0.45 * 0.7);
    });
    // soft light behind the emblem
    for (int i = 0; i < 6; ++i)
        c.Fill(Circle(w / 2, 112, 60 + i * 14), kWhite, 0.035);
    // gentle waves along the bottom
    for (int k = 0; k < 3; ++k) {
        const double base = h - 62 + k * 18, amp = 7 - k, phase = k * 1.7;
        c.Fill([=](double x, double y) { return y > base + amp * std::sin(x / 34.0 + phase); },
               Mix(kTeal, kWhite, 0.15 * k), 0.16 + 0.05 * k);
    }
    DrawEmblem(c, w / 2, 52, 104);
    const std::string name = "ZELVONA";
    const double unit = 5.2, tracking = 7.5;
    const double textWidth = WordmarkWidth(name, unit, tracking);
    c.Fill(Wordmark(name, (w - textWidth) / 2, 208, unit, tracking, 1.9), kWhite);
    // gold rule with the version below
    c.Fill([&](double x, double y) { return y >= 254 && y < 256.2 && std::abs(x - w / 2) < 70; }, kGold);
    const double vUnit = 2.6, vTracking = 3;
    c.Fill(Wordmark("2.0", (w - WordmarkWidth("2.0", vUnit, vTracking)) / 2, 268, vUnit, vTracking, 1.2),
           Mix(kGold, kWhite, 0.3));
    return c;
}

Canvas HelpPicture() {
    Canvas c(20, 20);
    c.Fill(Circle(10, 10, 8.6), [](double x, double y) { return Mix(kTeal, kDeepBlue, (x + y) / 40); });
    c.Fill(Circle(10, 10, 8.6), kWhite, 0.0);
    // the question mark: an arc, a short stem and a dot
    std::vector<Point> hook;
    for (int i = 0; i <= 16; ++i) {
        const double a = M_PI * 1.05 + i * (M_PI * 1.35) / 16;
        hook.push_back({10 + 3.1 * std::cos(a), 7.6 + 2.9 * std::sin(a)});
    }
    hook.push_back({10, 11.9});
    c.Fill(Strokes({hook}, 1.05), kWhite);
    c.Fill(Circle(10, 14.9, 1.25), kWhite);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    // The button face the Help picture sits on (Windows' default).
    const Color buttonFace{240 / 255.0, 240 / 255.0, 240 / 255.0};
    const bool ok = Write(out + "Zelvona.ico", Ico({Icon(128), Icon(48), Icon(32), Icon(16)})) &&
                    Write(out + "Logo.bmp", Bmp24(Logo(), kNavy)) &&
                    Write(out + "HelpButton.bmp", Bmp24(HelpPicture(), buttonFace));
    if (!ok) {
        std::perror("ZelvonaArtwork");
        return 1;
    }
    return 0;
}
