// Rasterises the generated card-art SVGs and draws the contact sheet.
//
// Built standalone (not part of the CMake project), see README.md:
//   art_render render LIST_FILE        each line "in.svg<TAB>out.png<TAB>width<TAB>height"
//                                      [<TAB>opaque|palette|jpeg[<TAB>source tag]]
//   art_render sheet OUT.png COLUMNS CELL_WIDTH IN.png...
//   art_render portraits OUT.png COLUMNS CELL_WIDTH TOP_SHARE IN.png...
//   art_render skills OUT.png COLUMNS SLOT_PX IN.png|-...
// The renderer is Qt Svg, the same one the game uses for its vector glyphs,
// so what the sheet shows is what the widgets will draw.
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

int channel(QRgb c, int i) {
    switch (i) {
    case 0: return qAlpha(c);
    case 1: return qRed(c);
    case 2: return qGreen(c);
    default: return qBlue(c);
    }
}

// Entries of a palette picture, the fully transparent one included.
constexpr int PALETTE_SIZE = 128;

// A picture with alpha in at most PALETTE_SIZE colours (median cut over its
// colours, alpha included; each pixel takes its nearest entry). A round
// emblem's smooth gradients cost three times more as a true-colour PNG, and
// at the sizes the game draws them the palette shows no banding. Entry 0 is
// fully transparent. Everything iterates in colour order, so the result
// depends on nothing but the pixels.
QImage to_palette(const QImage &source) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            ++counts[qAlpha(row[x]) == 0 ? QRgb(0) : row[x]];
    }
    using Entry = std::pair<QRgb, int>;
    std::vector<std::vector<Entry>> boxes(1);
    for (const auto &[colour, count] : counts)
        if (colour != 0)
            boxes[0].push_back({colour, count});
    if (boxes[0].empty())
        boxes.clear();
    auto widest = [](const std::vector<Entry> &box, int &range) {
        int best = 0;
        range = -1;
        for (int ch = 0; ch < 4; ++ch) {
            int lo = 255, hi = 0;
            for (const Entry &e : box) {
                lo = std::min(lo, channel(e.first, ch));
                hi = std::max(hi, channel(e.first, ch));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = ch;
            }
        }
        return best;
    };
    while (int(boxes.size()) < PALETTE_SIZE - 1) {
        // Split the box that covers most pixels times its widest spread.
        int pick = -1;
        int64_t best_score = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            if (boxes[i].size() < 2)
                continue;
            int range = 0;
            widest(boxes[i], range);
            int64_t pixels = 0;
            for (const Entry &e : boxes[i])
                pixels += e.second;
            const int64_t score = int64_t(range) * pixels;
            if (score > best_score) {
                best_score = score;
                pick = i;
            }
        }
        if (pick < 0)
            break;
        std::vector<Entry> &box = boxes[pick];
        int range = 0;
        const int ch = widest(box, range);
        std::sort(box.begin(), box.end(), [ch](const Entry &a, const Entry &b) {
            const int ca = channel(a.first, ch), cb = channel(b.first, ch);
            return ca != cb ? ca < cb : a.first < b.first;
        });
        int64_t total = 0, run = 0;
        for (const Entry &e : box)
            total += e.second;
        size_t cut = 1;
        for (size_t i = 0; i + 1 < box.size(); ++i) {
            run += box[i].second;
            cut = i + 1;
            if (2 * run >= total)
                break;
        }
        std::vector<Entry> upper(box.begin() + long(cut), box.end());
        box.resize(cut);
        boxes.push_back(std::move(upper));
    }
    QVector<QRgb> palette{qRgba(0, 0, 0, 0)};
    for (const std::vector<Entry> &box : boxes) {
        double sum[4] = {0, 0, 0, 0};
        double n = 0;
        for (const Entry &e : box) {
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += double(channel(e.first, ch)) * e.second;
            n += e.second;
        }
        auto mean = [&](int ch) { return int(sum[ch] / n + 0.5); };
        palette.push_back(qRgba(mean(1), mean(2), mean(3), mean(0)));
    }
    std::map<QRgb, uchar> index;
    for (const auto &entry : counts) {
        const QRgb colour = entry.first;
        if (colour == 0) {
            index[colour] = 0;
            continue;
        }
        int best = 1;
        int64_t best_d = -1;
        for (int i = 1; i < int(palette.size()); ++i) {
            int64_t d = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const int diff = channel(colour, ch) - channel(palette[i], ch);
                d += int64_t(diff) * diff;
            }
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        index[colour] = uchar(best);
    }
    QImage out(argb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            dst[x] = index[qAlpha(row[x]) == 0 ? QRgb(0) : row[x]];
    }
    return out;
}

int render_list(const QString &list_path) {
    QFile list(list_path);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "art_render: cannot open list '%s'\n", qPrintable(list_path));
        return 2;
    }
    int failures = 0;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split('\t');
        if (parts.size() < 4 || parts.size() > 6 || (parts.size() >= 5 && parts[4] != "opaque" && parts[4] != "palette" && parts[4] != "jpeg")) {
            std::fprintf(stderr, "art_render: bad list line '%s'\n", qPrintable(line));
            ++failures;
            continue;
        }
        QSvgRenderer svg(parts[0]);
        if (!svg.isValid()) {
            std::fprintf(stderr, "art_render: invalid SVG '%s'\n", qPrintable(parts[0]));
            ++failures;
            continue;
        }
        const int w = parts[2].toInt();
        const int h = parts[3].toInt();
        // Opaque art: RGB32 makes the PNG writer drop the alpha channel.
        // Round emblems keep it, so their corners stay see-through.
        const bool palette = parts.size() >= 5 && parts[4] == "palette";
        QImage image(w, h, palette ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(palette ? Qt::transparent : Qt::black);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&p, QRectF(0, 0, w, h));
        }
        if (palette)
            image = to_palette(image);
        // The tag names the SVG the pixels came from, so a check can tell a
        // stale PNG without rasterising again.
        if (parts.size() == 6 && !parts[5].isEmpty())
            image.setText("Source", parts[5]);
        // Written next to the target and renamed, so a failed run never
        // leaves a half-written PNG where the game looks for art.
        const QString tmp = parts[1] + ".tmp";
        const bool jpeg = parts.size() >= 5 && parts[4] == "jpeg";
        if (!image.save(tmp, jpeg ? "JPG" : "PNG", jpeg ? 88 : 9) || (QFile::exists(parts[1]) && !QFile::remove(parts[1])) ||
            !QFile::rename(tmp, parts[1])) {
            QFile::remove(tmp);
            std::fprintf(stderr, "art_render: cannot write '%s'\n", qPrintable(parts[1]));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Each cell shows the art as the card face will crop it (card aspect
// 120 x 174) with a mock name band, so badly placed icons stand out.
int draw_sheet(const QString &out, int columns, int cell_w, const QStringList &inputs) {
    if (columns <= 0 || cell_w <= 0 || inputs.isEmpty()) {
        std::fprintf(stderr, "art_render: sheet needs columns, cell width and inputs\n");
        return 2;
    }
    const int card_h = cell_w * 174 / 120;
    const int label_h = 30;
    const int gap = 8;
    const int rows = (int(inputs.size()) + columns - 1) / columns;
    QImage sheet(columns * (cell_w + gap) + gap, rows * (card_h + label_h + gap) + gap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(24, 22, 28));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    int failures = 0;
    for (int i = 0; i < int(inputs.size()); ++i) {
        const int x = gap + (i % columns) * (cell_w + gap);
        const int y = gap + (i / columns) * (card_h + label_h + gap);
        const QImage art(inputs[i]);
        const QRect card(x, y, cell_w, card_h);
        if (art.isNull()) {
            p.fillRect(card, QColor(120, 0, 0));
            ++failures;
        } else {
            // Cover the card rectangle keeping the aspect, as the face does.
            const double scale = std::max(double(cell_w) / art.width(), double(card_h) / art.height());
            const QSizeF drawn(art.width() * scale, art.height() * scale);
            const QRectF target(x + (cell_w - drawn.width()) / 2, y + (card_h - drawn.height()) / 2,
                                drawn.width(), drawn.height());
            QPainterPath clip;
            clip.addRoundedRect(card, 8, 8);
            p.save();
            p.setClipPath(clip);
            p.drawImage(target, art);
            p.fillRect(QRect(x, y + card_h - card_h / 5, cell_w, card_h / 9), QColor(0, 0, 0, 70));
            p.restore();
        }
        p.setPen(QColor(220, 214, 200));
        p.drawText(QRect(x, y + card_h + 2, cell_w, label_h - 2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QFileInfo(inputs[i]).completeBaseName());
    }
    p.end();
    if (!sheet.save(out, "PNG")) {
        std::fprintf(stderr, "art_render: cannot write '%s'\n", qPrintable(out));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

// Hero portraits as the game shows them: each cell has the whole picture
// and, beside it, the round crop the board's portrait ring draws (the square
// that starts TOP_SHARE of the height down) with a mock ring.
int draw_portraits(const QString &out, int columns, int cell_w, double top_share, const QStringList &inputs) {
    if (columns <= 0 || cell_w <= 0 || inputs.isEmpty()) {
        std::fprintf(stderr, "art_render: portraits need columns, cell width and inputs\n");
        return 2;
    }
    const int full_w = cell_w * 2 / 3;
    const int full_h = cell_w;
    const int disc = cell_w * 3 / 4;
    const int inner_w = full_w + 10 + disc;
    const int label_h = 30;
    const int gap = 12;
    const int rows = (int(inputs.size()) + columns - 1) / columns;
    QImage sheet(columns * (inner_w + gap) + gap, rows * (full_h + label_h + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(24, 22, 28));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    int failures = 0;
    for (int i = 0; i < int(inputs.size()); ++i) {
        const int x = gap + (i % columns) * (inner_w + gap);
        const int y = gap + (i / columns) * (full_h + label_h + gap);
        const QImage art(inputs[i]);
        if (art.isNull()) {
            p.fillRect(QRect(x, y, inner_w, full_h), QColor(120, 0, 0));
            ++failures;
            continue;
        }
        p.drawImage(QRectF(x, y, full_w, full_h), art);
        const QImage square = art.copy(0, int(art.height() * top_share), art.width(), art.width());
        const QRectF d(x + full_w + 10, y + (full_h - disc) / 2.0, disc, disc);
        QPainterPath clip;
        clip.addEllipse(d);
        p.save();
        p.setClipPath(clip);
        p.drawImage(d, square);
        p.restore();
        p.setPen(QPen(QColor(232, 96, 72), 4));
        p.drawEllipse(d.adjusted(2, 2, -2, -2));
        p.setPen(QColor(220, 214, 200));
        p.drawText(QRect(x, y + full_h + 2, inner_w, label_h - 2), Qt::AlignHCenter | Qt::AlignTop,
                   QFileInfo(inputs[i]).completeBaseName());
    }
    p.end();
    if (!sheet.save(out, "PNG")) {
        std::fprintf(stderr, "art_render: cannot write '%s'\n", qPrintable(out));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

// A match-screen skill slot as the board paints it: the picture scaled
// into a disc inset by the rim, the tint multiplied over it, then the ring
// (bright and glowing while ready, dim otherwise).
void draw_slot(QPainter &p, const QRectF &box, const QImage &art, bool ready) {
    const double side = box.width();
    const double rim = std::max(2.0, side / 16.0);
    const QRectF disc = box.adjusted(rim, rim, -rim, -rim);
    const QColor gold_hover = QColor::fromRgbF(0.965f, 0.863f, 0.612f);
    const QColor gold_dim = QColor::fromRgbF(0.85f, 0.7f, 0.42f, 0.85f);
    p.save();
    if (ready) {
        QRadialGradient glow(disc.center(), side / 2);
        QColor g = gold_hover;
        g.setAlphaF(0.0f);
        glow.setColorAt(0.78, g);
        g.setAlphaF(0.55f);
        glow.setColorAt(0.9, g);
        g.setAlphaF(0.0f);
        glow.setColorAt(1.0, g);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(box);
    }
    QPainterPath clip;
    clip.addEllipse(disc);
    p.setClipPath(clip);
    p.fillPath(clip, QColor::fromRgbF(0.063f, 0.055f, 0.063f, 0.95f));
    const QSizeF s = QSizeF(art.size()).scaled(disc.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(disc.center().x() - s.width() / 2, disc.center().y() - s.height() / 2, s.width(), s.height()), art);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillPath(clip, ready ? QColor(Qt::white) : QColor::fromRgbF(0.45f, 0.45f, 0.5f));
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(ready ? gold_hover : gold_dim, ready ? rim : rim * 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    p.restore();
}

// Skill icons: each cell has the icon at its own size on the board's dark
// colour and, beside it, two slots of SLOT_PX as the match screen draws
// them (ready and not usable). An input "-" leaves its cell empty, so a
// caller can start each hero on a new row.
int draw_skills(const QString &out, int columns, int slot_px, const QStringList &inputs) {
    if (columns <= 0 || slot_px <= 0 || inputs.isEmpty()) {
        std::fprintf(stderr, "art_render: skills need columns, slot size and inputs\n");
        return 2;
    }
    const int big = std::max(2 * slot_px + 6, 96);
    const int inner_w = big + 10 + slot_px;
    const int label_h = 18;
    const int gap = 12;
    const int rows = (int(inputs.size()) + columns - 1) / columns;
    QImage sheet(columns * (inner_w + gap) + gap, rows * (big + label_h + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(24, 22, 28));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    int failures = 0;
    for (int i = 0; i < int(inputs.size()); ++i) {
        if (inputs[i] == "-")
            continue;
        const int x = gap + (i % columns) * (inner_w + gap);
        const int y = gap + (i / columns) * (big + label_h + gap);
        const QImage art(inputs[i]);
        if (art.isNull()) {
            p.fillRect(QRect(x, y, inner_w, big), QColor(120, 0, 0));
            ++failures;
            continue;
        }
        p.drawImage(QRectF(x, y, big, big), art);
        draw_slot(p, QRectF(x + big + 10, y, slot_px, slot_px), art, true);
        draw_slot(p, QRectF(x + big + 10, y + big - slot_px, slot_px, slot_px), art, false);
        QString label = QFileInfo(inputs[i]).completeBaseName();
        if (label.startsWith("hero_"))
            label = label.mid(5);
        p.setPen(QColor(220, 214, 200));
        p.drawText(QRect(x - gap / 2, y + big + 2, inner_w + gap, label_h - 2), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.end();
    if (!sheet.save(out, "PNG")) {
        std::fprintf(stderr, "art_render: cannot write '%s'\n", qPrintable(out));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "render")
        return render_list(args[2]);
    if (args.size() >= 6 && args[1] == "sheet")
        return draw_sheet(args[2], args[3].toInt(), args[4].toInt(), args.mid(5));
    if (args.size() >= 7 && args[1] == "portraits")
        return draw_portraits(args[2], args[3].toInt(), args[4].toInt(), args[5].toDouble(), args.mid(6));
    if (args.size() >= 6 && args[1] == "skills")
        return draw_skills(args[2], args[3].toInt(), args[4].toInt(), args.mid(5));
    std::fprintf(stderr, "usage: art_render render LIST | art_render sheet OUT COLUMNS CELL_WIDTH IN... | "
                         "art_render portraits OUT COLUMNS CELL_WIDTH TOP_SHARE IN... | "
                         "art_render skills OUT COLUMNS SLOT_PX IN...\n");
    return 2;
}
