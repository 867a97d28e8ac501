// Draws the progress windows' animation and writes it as an animated GIF:
//   make_gif OUTPUT.gif
// A disk turns while a file on it is cut into pieces that fly off one by one.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 64, kFrames = 12, kDelayCs = 8;
// Black, white, the program's red, and greys between them.
const QRgb kPalette[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 0, 0), qRgb(96, 96, 96),
                         qRgb(160, 160, 160), qRgb(64, 160, 255), qRgb(32, 32, 32), qRgb(220, 220, 220)};
constexpr int kColours = 8;

QImage Frame(int n) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The disk: a ring with a turning notch.
    p.setPen(QPen(QColor(kPalette[4]), 3));
    p.drawEllipse(QPoint(20, 40), 16, 16);
    p.setBrush(QColor(kPalette[2]));
    p.setPen(Qt::NoPen);
    p.drawPie(QRect(4, 24, 32, 32), (n * 30) * 16, 40 * 16);
    p.setBrush(QColor(kPalette[6]));
    p.drawEllipse(QPoint(20, 40), 4, 4);
    // The file, with pieces leaving it to the right.
    p.setBrush(QColor(kPalette[1]));
    p.drawRect(30, 6, 14, 18);
    p.setBrush(QColor(kPalette[5]));
    for (int piece = 0; piece < 3; ++piece) {
        const int step = (n + piece * 4) % kFrames;
        p.drawRect(46 + step, 8 + piece * 6, 6, 4);
    }
    return image;
}

int Index(QRgb colour) {
    int best = 0, distance = 1 << 30;
    for (int i = 0; i < kColours; ++i) {
        const int d = std::abs(qRed(colour) - qRed(kPalette[i])) + std::abs(qGreen(colour) - qGreen(kPalette[i])) +
                      std::abs(qBlue(colour) - qBlue(kPalette[i]));
        if (d < distance) distance = d, best = i;
    }
    return best;
}

// LZW as plain literals: a clear code before the table would grow past 8-bit codes
// keeps every code 8 bits wide, which any decoder reads.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& pixels) {
    constexpr int kMinCodeSize = 7, kClear = 1 << kMinCodeSize, kEnd = kClear + 1, kRun = 120;
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() + pixels.size() / kRun + 4);
    bytes.push_back(kClear);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i > 0 && i % kRun == 0) bytes.push_back(kClear);
        bytes.push_back(pixels[i]);
    }
    bytes.push_back(kEnd);
    return bytes;
}

void Put16(std::vector<unsigned char>& out, int v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gif OUTPUT.gif\n");
        return 2;
    }
    std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(gif, kSize);
    Put16(gif, kSize);
    gif.push_back(0xF6);   // global colour table of 128 entries, 7 bits per colour
    gif.push_back(0);
    gif.push_back(0);
    for (int i = 0; i < 128; ++i) {
        const QRgb c = i < kColours ? kPalette[i] : qRgb(0, 0, 0);
        gif.insert(gif.end(), {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                               static_cast<unsigned char>(qBlue(c))});
    }
    // Loop for ever.
    const unsigned char loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    gif.insert(gif.end(), std::begin(loop), std::end(loop));
    for (int n = 0; n < kFrames; ++n) {
        const QImage image = Frame(n);
        std::vector<unsigned char> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) pixels.push_back(static_cast<unsigned char>(Index(image.pixel(x, y))));
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0});
        Put16(gif, kDelayCs);
        gif.insert(gif.end(), {0, 0});
        gif.push_back(0x2C);
        Put16(gif, 0);
        Put16(gif, 0);
        Put16(gif, kSize);
        Put16(gif, kSize);
        gif.push_back(0);
        gif.push_back(7);   // minimum code size
        const std::vector<unsigned char> data = Compress(pixels);
        for (size_t i = 0; i < data.size(); i += 255) {
            const size_t n255 = std::min<size_t>(255, data.size() - i);
            gif.push_back(static_cast<unsigned char>(n255));
            gif.insert(gif.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n255));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(gif.data(), 1, gif.size(), out) != gif.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
