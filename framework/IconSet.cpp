/*
 * Fills one shared set of icons in a fixed order: the icon size is derived from the application
 * font first, because both helpers read it, then files are scaled and symbols painted to that
 * size. It needs a running QApplication for the font and pixmaps.
 */
#include "framework/IconSet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextOption>

IconSet *IconSet::instance()
{
    static IconSet set;
    return &set;
}

QString IconSet::defaultImageFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/images/");
}

void IconSet::load()
{
    load(defaultImageFolder());
}

QIcon IconSet::fileIcon(const QString &folder, const QString &fileName) const
{
    QImage image;
    if (!image.load(folder + fileName))
        return QIcon();
    // The proportions are kept, so a 64 by 32 image at icon size 24 becomes 24 by 12.
    return QIcon(QPixmap::fromImage(image.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QIcon IconSet::textIcon(const QString &text, const QFont &font) const
{
    QPixmap pixmap(iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(QRectF(pixmap.rect()), text, QTextOption(Qt::AlignHCenter | Qt::AlignVCenter));
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

void IconSet::load(const QString &imageFolder)
{
    // Integer arithmetic for one and a half font heights: 17 gives 255 / 10 = 25, while 12 gives
    // 18 and is raised to 19.
    int side = QApplication::fontMetrics().height() * 15 / 10;
    if (side < 19)
        side = 19;
    iconSize = QSize(side, side);

    iconConnect = fileIcon(imageFolder, QStringLiteral("iconConnect.png"));
    iconDisconnect = fileIcon(imageFolder, QStringLiteral("iconDisconnect.png"));
    iconUpdate = fileIcon(imageFolder, QStringLiteral("iconUpdate.png"));
    iconSave = fileIcon(imageFolder, QStringLiteral("iconSave.png"));
    iconOpen = fileIcon(imageFolder, QStringLiteral("iconOpen.png"));
    iconQuit = fileIcon(imageFolder, QStringLiteral("iconQuit.png"));
    iconRead = fileIcon(imageFolder, QStringLiteral("iconRead.png"));
    iconWrite = fileIcon(imageFolder, QStringLiteral("iconWrite.png"));
    iconStart = fileIcon(imageFolder, QStringLiteral("iconStart.png"));
    iconStop = fileIcon(imageFolder, QStringLiteral("iconStop.png"));
    iconRemove = fileIcon(imageFolder, QStringLiteral("iconRemove.png"));
    iconExcel = fileIcon(imageFolder, QStringLiteral("iconExcel.png"));

    // Text icons: the application font grown until it is taller than the icon.
    QFont font = QApplication::font();
    // At most eight steps of one point, so a 9 point font stops at 17 even if still too small. A
    // font set in pixels reports -1, which becomes 0 and is raised to 1, so it ends at 8 or less.
    for (int i = 0; i < 8; ++i) {
        int size = font.pointSize() + 1;
        if (size <= 0)
            size = 1;
        font.setPointSize(size);
        if (QFontMetrics(font).height() > side)
            break;
    }
    iconCross = textIcon(QString(QChar(0x2715)), font);
    iconMenu = textIcon(QString(QChar(0x2261)), font);

    iconZoomIn = fileIcon(imageFolder, QStringLiteral("iconZoomIn.png"));
    iconZoomOut = fileIcon(imageFolder, QStringLiteral("iconZoomOut.png"));
    iconZoomDef = fileIcon(imageFolder, QStringLiteral("iconZoomDef.png"));
    iconMoveLeft = fileIcon(imageFolder, QStringLiteral("iconMoveLeft.png"));
    iconMoveRight = fileIcon(imageFolder, QStringLiteral("iconMoveRight.png"));
}
