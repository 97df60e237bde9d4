// Renders the icon sources (SVG) to the PNG files the program loads from its
// "images" folder. Usage: navu_iconrender <output folder> <size> <file.svg>...
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for wrong arguments, 1 when the folder cannot be made or at least one file failed, and
// 0 otherwise. A file that fails is counted and the rest are still rendered.
int main(int argc, char **argv)
{
    // Must precede the QGuiApplication, which loads the platform plugin when it is built.
    // Offscreen needs no display; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: navu_iconrender <output folder> <size> <file.svg>...\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }
    bool ok = false;
    const int side = args.at(2).toInt(&ok);
    if (!ok || side < 8 || side > 1024) {
        std::fprintf(stderr, "bad size %s\n", qPrintable(args.at(2)));
        return 2;
    }
    int failures = 0;
    for (int i = 3; i < args.size(); ++i) {
        QSvgRenderer renderer(args.at(i));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(i)));
            ++failures;
            continue;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // Only the last suffix is replaced: "a.b.svg" becomes "a.b.png". Sources with the same
        // base name from different folders share one target, and the later one stays.
        const QString target =
            out.filePath(QFileInfo(args.at(i)).completeBaseName() + QStringLiteral(".png"));
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
