// Draws the game's window icon, "kiln/icon.png": a 32 x 32 picture of a crossbow bolt flying
// through a sight's ring over a dark slate ground, drawn from a few shapes with 4 x 4 samples a
// pixel. Only arithmetic and square roots are used, so every machine renders the same pixels.
//
//   make_icon <png to write>
//   make_icon --check <png>
//
// --check renders in memory and compares the pixels with the file (exit 1 when it is missing
// or differs).

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis and pixel

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& under, const Rgb& over, double coverage) {
    return {under.r + (over.r - under.r) * coverage, under.g + (over.g - under.g) * coverage,
            under.b + (over.b - under.b) * coverage};
}

/// Distance from p to the segment a-b.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

/// Whether p lies inside the triangle a, b, c (either winding).
bool inTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [&](double x1, double y1, double x2, double y2) {
        return (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1);
    };
    const double s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The shapes, in drawing order, each a test of one sample point (pixel units, y down).
bool ring(double x, double y) {
    const double d = std::sqrt((x - 16) * (x - 16) + (y - 16) * (y - 16));
    const bool tick = (std::abs(x - 16) < 1.0 || std::abs(y - 16) < 1.0) && d >= 9.5 && d <= 15.0;
    return (d >= 11.0 && d <= 13.0) || tick;
}
bool shaft(double x, double y) {
    return segmentDistance(x, y, 6.5, 25.5, 22.0, 10.0) <= 1.1;
}
bool fletching(double x, double y) {
    return inTriangle(x, y, 4.0, 28.0, 9.0, 22.0, 5.0, 21.0) ||
           inTriangle(x, y, 4.0, 28.0, 10.0, 23.0, 11.0, 27.0);
}
bool head(double x, double y) {
    return inTriangle(x, y, 27.5, 4.5, 18.5, 9.5, 22.5, 13.5);
}

std::vector<uint8_t> render() {
    const Rgb top{30, 36, 46}, bottom{10, 12, 16};
    const Rgb ringColor{84, 170, 104}, shaftColor{206, 192, 158}, fletchColor{178, 52, 40},
        headColor{236, 160, 48};
    const struct {
        bool (*inside)(double, double);
        Rgb color;
    } layers[] = {{ring, ringColor}, {shaft, shaftColor}, {fletching, fletchColor}, {head, headColor}};

    std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Rgb c = mix(top, bottom, (y + 0.5) / kSize);
            for (const auto& layer : layers) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += layer.inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
                c = mix(c, layer.color, static_cast<double>(hits) / (kSamples * kSamples));
            }
            uint8_t* p = &px[(static_cast<size_t>(y) * kSize + x) * 3];
            p[0] = static_cast<uint8_t>(std::lround(c.r));
            p[1] = static_cast<uint8_t>(std::lround(c.g));
            p[2] = static_cast<uint8_t>(std::lround(c.b));
        }
    }
    return px;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& px) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y) png_write_row(png, &px[static_cast<size_t>(y) * kSize * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool samePixels(const std::string& path, const std::vector<uint8_t>& px) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, read.data(), 0, nullptr) && image.width == kSize &&
                    image.height == kSize;
    png_image_free(&image);
    return ok && read == px;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <icon png>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[argc - 1];
    const std::vector<uint8_t> px = render();
    if (check) {
        if (samePixels(path, px)) return 0;
        std::fprintf(stderr, "%s differs from what the generator renders\n", path.c_str());
        return 1;
    }
    if (!writePng(path, px)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", path.c_str(), kSize, kSize);
    return 0;
}
