#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// The icons of buttons, menus and graph tools, sized to the application font.
// Made on first use; filled once by load() and then only read.
class IconSet {
public:
    static IconSet *instance();

    // Loads the file icons from the "images" folder beside the program and
    // paints the two text icons. A missing or unreadable file gives an empty icon.
    void load();
    // The same with another image folder (ending with "/").
    void load(const QString &imageFolder);

    // The image folder load() reads: the program's folder + "/images/".
    static QString defaultImageFolder();

    QSize iconSize{-1, -1};
    QIcon iconConnect;
    QIcon iconDisconnect;
    QIcon iconUpdate;
    QIcon iconSave;
    QIcon iconOpen;
    QIcon iconQuit;
    QIcon iconRead;
    QIcon iconWrite;
    QIcon iconStart;
    QIcon iconStop;
    QIcon iconRemove;
    QIcon iconExcel;
    QIcon iconCross;
    QIcon iconMenu;
    QIcon iconZoomIn;
    QIcon iconZoomOut;
    QIcon iconZoomDef;
    QIcon iconMoveLeft;
    QIcon iconMoveRight;

private:
    IconSet() = default;
    QIcon fileIcon(const QString &folder, const QString &fileName) const;
    QIcon textIcon(const QString &text, const QFont &font) const;
};
