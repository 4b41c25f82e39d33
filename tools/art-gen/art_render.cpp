// Rasterises the generated card-art SVGs and draws the contact sheet.
//
// Built standalone (not part of the CMake project), see README.md:
//   art_render render LIST_FILE        each line "in.svg<TAB>out.png<TAB>width<TAB>height"
//   art_render sheet OUT.png COLUMNS CELL_WIDTH IN.png...
//   art_render portraits OUT.png COLUMNS CELL_WIDTH TOP_SHARE IN.png...
// The renderer is Qt Svg, the same one the game uses for its vector glyphs,
// so what the sheet shows is what the widgets will draw.
#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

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
        if (parts.size() != 4) {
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
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            svg.render(&p, QRectF(0, 0, w, h));
        }
        // Written next to the target and renamed, so a failed run never
        // leaves a half-written PNG where the game looks for art.
        const QString tmp = parts[1] + ".tmp";
        if (!image.save(tmp, "PNG", 9) || (QFile::exists(parts[1]) && !QFile::remove(parts[1])) ||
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
    std::fprintf(stderr, "usage: art_render render LIST | art_render sheet OUT COLUMNS CELL_WIDTH IN... | "
                         "art_render portraits OUT COLUMNS CELL_WIDTH TOP_SHARE IN...\n");
    return 2;
}
