#pragma once

#include <QMenuBar>

#include <functional>

class HAction;
class QActionGroup;
class QMenu;

// The main window's menus: the link commands of the calibrator driver, the
// display options of the channel and verification tables, the layout and font
// options, the help documents and the about box. Every entry is an HAction
// whose key decides what it does.
class HMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit HMenuBar(QWidget *parent);

    // Refreshes check marks, enabled states and the font-size caption.
    void updateActions();
    // The entry with that key; null when there is none.
    HAction *action(uchar key) const;

    // The three view flags of the verification tables (0 template markers,
    // 1 standard-deviation fields, 2 uncertainty field), registered by the
    // verification setup. Without them the "Поверка" entries are disabled.
    struct ViewFlags {
        std::function<bool(int flag)> get;
        // Sets the flag; the owner tells its views only when it changed.
        std::function<void(int flag, bool on)> set;
    };
    static void setVerificationViewFlags(const ViewFlags &flags);

    // The help file and the two documents beside the program.
    static QString helpFilePath();
    static QString documentPath(const QString &fileName);
    // Opens a file beside the program with the desktop's handler; a missing
    // file or a failed start is reported to the user. False then.
    static bool openDocument(const QString &path);

public slots:
    void onActionTriggered(QAction *action);

private:
    void buildMenus();
    HAction *addEntry(QMenu *menu, uchar key, const QString &caption, QActionGroup *group = nullptr,
                      bool checkable = false);
    void showAbout();
};
