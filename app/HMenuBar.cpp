/*
 * Builds the menu tree and ties its entries to the program by numeric keys. buildMenus() gives out
 * the keys, updateActions() reads the settings, the channel model and the registered view flags
 * into marks, captions and enabled states, and onActionTriggered() carries a choice the other way.
 * The three must agree on the numbers: a key changed in one has to change in the others. Settings,
 * channel model and driver are looked up anew on each call, and their entries are skipped while
 * the object is null.
 */
#include "app/HMenuBar.h"

#include "app/MainWindow.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/HAction.h"
#include "framework/IconSet.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#ifndef NAVU_SITE_URL
// A build may define its own value. It has to be a string literal, because showAbout() passes it
// to QStringLiteral.
#define NAVU_SITE_URL "https://navu.example.org"
#endif
#ifndef NAVU_SUPPORT_MAIL
#define NAVU_SUPPORT_MAIL "support@navu.example.org"
#endif

namespace {
HMenuBar::ViewFlags &viewFlags()
{
    // Created on first use and shared by the whole process, so the flags can be registered before
    // a menu bar exists.
    static HMenuBar::ViewFlags flags;
    return flags;
}

bool hasViewFlags()
{
    // Half a pair counts as none: calling an empty std::function would throw.
    return viewFlags().get && viewFlags().set;
}
} // namespace

HMenuBar::HMenuBar(QWidget *parent) : QMenuBar(parent)
{
    // The entries must exist before updateActions(), which finds them among the children. Its
    // setChecked() calls emit toggled(), not triggered(), so refreshing marks does not run
    // onActionTriggered().
    buildMenus();
    connect(this, &QMenuBar::triggered, this, &HMenuBar::onActionTriggered);
    updateActions();
}

void HMenuBar::setVerificationViewFlags(const ViewFlags &flags)
{
    // An existing menu bar shows the new flags at its next updateActions(), at the latest when the
    // view menu opens.
    viewFlags() = flags;
}

HAction *HMenuBar::addEntry(QMenu *menu, uchar key, const QString &caption, QActionGroup *group,
                            bool checkable)
{
    // Parented to its menu, whose triggered() then also carries shortcut activations.
    auto *a = new HAction(key, menu);
    a->setText(caption);
    a->setCheckable(checkable);
    // Without a group a checkable entry switches on its own; in an exclusive group checking it
    // clears the others.
    if (group)
        group->addAction(a);
    menu->addAction(a);
    return a;
}

void HMenuBar::buildMenus()
{
    // The icons are copied into the entries once, here. MainWindow therefore loads the icon set
    // before it creates the bar.
    const IconSet *icons = IconSet::instance();

    QMenu *file = addMenu(tr("Файл"));
    HAction *quit = addEntry(file, 2, tr("Выход"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setIcon(icons->iconQuit);

    QMenu *actions = addMenu(tr("Действия"));
    HAction *connectEntry = addEntry(actions, 3, tr("Подключить"));
    connectEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connectEntry->setIcon(icons->iconConnect);
    HAction *disconnectEntry = addEntry(actions, 4, tr("Отключить"));
    disconnectEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    disconnectEntry->setIcon(icons->iconDisconnect);
    HAction *readAll = addEntry(actions, 5, tr("Считать все данные"));
    readAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    readAll->setIcon(icons->iconRead);

    QMenu *view = addMenu(tr("Вид"));
    // The marks follow changes made elsewhere (the channel table, the settings).
    connect(view, &QMenu::aboutToShow, this, &HMenuBar::updateActions);
    auto exclusiveGroup = [](QMenu *menu) {
        auto *g = new QActionGroup(menu);
        g->setExclusive(true);
        return g;
    };

    QMenu *temperature = view->addMenu(tr("Температура НАВУ"));
    QActionGroup *groupA = exclusiveGroup(temperature);
    // Keys within a group run without gaps, since the handlers get the value by subtracting the
    // first key: 6, 7, 8 stand for display modes 0, 1, 2.
    addEntry(temperature, 6, tr("Не отображать"), groupA, true);
    addEntry(temperature, 7, tr("Средее значение"), groupA, true);
    addEntry(temperature, 8, tr("Все значения"), groupA, true);

    QMenu *data = view->addMenu(tr("Данные"));
    // No group here: these marks combine freely. Keys 9 to 12 address view options 2 to 5.
    addEntry(data, 9, tr("Среднее значение"), nullptr, true);
    addEntry(data, 10, tr("Минимальное значение"), nullptr, true);
    addEntry(data, 11, tr("Максимальное значение"), nullptr, true);
    addEntry(data, 12, tr("Значение СКО"), nullptr, true);

    QMenu *verification = view->addMenu(tr("Поверка"));
    addEntry(verification, 13, tr("Метки шаблона"), nullptr, true);
    addEntry(verification, 14, tr("Поля СКО"), nullptr, true);
    addEntry(verification, 15, tr("Поле неопределённости"), nullptr, true);

    QMenu *buttonBar = view->addMenu(tr("Положение поля кнопок"));
    QActionGroup *groupB = exclusiveGroup(buttonBar);
    addEntry(buttonBar, 16, tr("Верхняя часть"), groupB, true);
    addEntry(buttonBar, 17, tr("Нижняя часть"), groupB, true);

    QMenu *headerFont = view->addMenu(tr("Шрифт заголовков"));
    QActionGroup *groupC = exclusiveGroup(headerFont);
    addEntry(headerFont, 18, tr("Обычный"), groupC, true);
    addEntry(headerFont, 19, tr("Полужирный"), groupC, true);

    QMenu *fontSize = view->addMenu(tr("Размер шрифта"));
    addEntry(fontSize, 20, tr("Восстановить"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addEntry(fontSize, 21, tr("Увеличить"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp));
    addEntry(fontSize, 22, tr("Уменьшить"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown));

    QMenu *help = addMenu(tr("Помощь"));
    addEntry(help, 23, tr("Открыть справку"))->setShortcut(QKeySequence(Qt::Key_F1));
    addEntry(help, 24, tr("Расчет неопределенности"));
    addEntry(help, 25, tr("Регистры Modbus"));
    addEntry(help, 26, tr("О программе"));
}

HAction *HMenuBar::action(uchar key) const
{
    // The search is recursive, so entries of nested submenus are found too.
    const QList<HAction *> all = findChildren<HAction *>();
    for (HAction *a : all)
        if (a->key() == key)
            return a;
    return nullptr;
}

void HMenuBar::updateActions()
{
    const Settings *settings = Settings::instance();
    const ModelChannels *channels = ModelChannels::instance();
    const QList<HAction *> all = findChildren<HAction *>();
    for (HAction *a : all) {
        const uchar key = a->key();
        switch (key) {
        // The entry whose offset equals the current mode gets the mark: with mode 2 only key 8
        // passes, as 8 - 6 = 2.
        case 6:
        case 7:
        case 8:
            if (channels)
                a->setChecked(channels->displayMode() == key - 6);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            if (channels)
                a->setChecked(channels->viewOption(key - 7));
            break;
        case 13:
        case 14:
        case 15:
            a->setEnabled(hasViewFlags());
            // The check comes first so that get is not called while it is empty; the disabled
            // entry then shows no mark.
            a->setChecked(hasViewFlags() && viewFlags().get(key - 13));
            break;
        case 16:
        case 17:
            if (settings)
                a->setChecked(settings->txtBtBar == key - 16);
            break;
        case 18:
        case 19:
            if (settings)
                a->setChecked(settings->txtHeadMode == key - 18);
            break;
        case 20:
            // Six significant digits hide binary rounding: 1.1 + 0.1 is stored as slightly more
            // than 1.2 but reads "1.2".
            if (settings)
                a->setText(tr("Восстановить (%1)").arg(QString::number(settings->fontScale(), 'g', 6)));
            break;
        // The size entries go grey once the scale reaches its limit, which also silences their
        // shortcuts. MainWindow::updateFontMenu() refreshes them on the settings' signal, without
        // the menu being opened.
        case 21:
            if (settings)
                a->setEnabled(settings->prFontScaleFactor->maximum() > settings->fontScale());
            break;
        case 22:
            if (settings)
                a->setEnabled(settings->fontScale() > settings->prFontScaleFactor->minimum());
            break;
        default:
            break;
        }
    }
}

void HMenuBar::onActionTriggered(QAction *action)
{
    // The cast gives null for an action that is not an HAction, and such an action has no key to
    // act on.
    auto *entry = qobject_cast<HAction *>(action);
    if (!entry)
        return;
    const uchar key = entry->key();
    ModbusHandler *driver = ModbusHandler::instance();
    ModelChannels *channels = ModelChannels::instance();
    Settings *settings = Settings::instance();
    switch (key) {
    case 2:
        // Through the close protocol, so that the settings are saved and the
        // calibrator is left properly.
        if (MainWindow *window = MainWindow::instance())
            window->close();
        else
            QCoreApplication::quit();
        break;
    case 3:
        if (driver)
            driver->requestAction(ModbusHandler::actConnect);
        break;
    case 4:
        if (driver)
            driver->requestAction(ModbusHandler::actDisconnect);
        break;
    case 5:
        if (driver)
            driver->requestAction(ModbusHandler::actReadAll);
        break;
    case 6:
    case 7:
    case 8:
        // The key alone names the mode, so choosing the entry already marked just sets the same
        // mode again.
        if (channels)
            channels->setDisplayMode(key - 6);
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        // Qt has flipped the mark before triggered() arrives, so isChecked() is the state wanted
        // now. Key 12, for example, sets option 5.
        if (channels)
            channels->setViewOption(uchar(key - 7), entry->isChecked());
        break;
    case 13:
    case 14:
    case 15:
        // The setter is called only for a real change. Key 14 addresses flag 1.
        if (hasViewFlags() && viewFlags().get(key - 13) != entry->isChecked())
            viewFlags().set(key - 13, entry->isChecked());
        break;
    case 16:
    case 17:
        if (settings)
            settings->setButtonBarPosition(key == 17);
        break;
    case 18:
    case 19:
        if (settings)
            settings->setHeaderFontBold(key == 19);
        break;
    case 20:
        if (settings)
            settings->setFontScale(1.0);
        break;
    // No range check at this point: the enabled states set in updateActions() keep the step from
    // being offered at the limit.
    case 21:
        if (settings)
            settings->setFontScale(settings->fontScale() + 0.1);
        break;
    case 22:
        if (settings)
            settings->setFontScale(settings->fontScale() - 0.1);
        break;
    case 23:
        openDocument(helpFilePath());
        break;
    case 24:
        openDocument(documentPath(QStringLiteral("und.pdf")));
        break;
    case 25:
        openDocument(documentPath(QStringLiteral("modbus.pdf")));
        break;
    case 26:
        showAbout();
        break;
    default:
        break;
    }
}

QString HMenuBar::documentPath(const QString &fileName)
{
    // Joined without adding a separator, so the folder text has to end with one.
    return Configurator::applicationFolder() + fileName;
}

QString HMenuBar::helpFilePath()
{
    return documentPath(QStringLiteral("help.chm"));
}

bool HMenuBar::openDocument(const QString &path)
{
    // isFile() is also false for a folder, which is then reported as not found.
    if (!QFileInfo(path).isFile()) {
        UserMessage::show(tr("Файл не найден:\n%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
#ifdef Q_OS_WIN
    // Only the exact text from helpFilePath() goes to the help viewer. If that does not start, the
    // desktop's handler below gets its try.
    if (path == helpFilePath() &&
        QProcess::startDetached(QStringLiteral("hh.exe"), QStringList{QDir::toNativeSeparators(path)}))
        return true;
#endif
    // fromLocalFile() is needed because a plain QUrl would take a drive letter for a scheme.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    UserMessage::show(tr("Не удалось открыть файл:\n%1").arg(QDir::toNativeSeparators(path)));
    return false;
}

void HMenuBar::showAbout()
{
    const QString version = MainWindow::versionText();
    const QString site = QStringLiteral(NAVU_SITE_URL);
    const QString mail = QStringLiteral(NAVU_SUPPORT_MAIL);
    // Becomes the prefilled text of the mail, so the version reaches support with the question.
    // Its spaces and Cyrillic letters are percent-encoded below to fit into a link.
    const QString body = QStringLiteral("Вопрос по АРМ-НАВУ-7700 %1. ").arg(version);
    QString text = tr("<a>АРМ НАВУ-7700") + QStringLiteral(" ") + version + QStringLiteral("\n</a><br>");
    text += tr("<a>Программа предназначена для работы с калибратором <br>ТОРВЕЛ-НАВУ-7700 по USB и Ethernet "
               "интерфейсу.</a><br>");
    // The link carries the full address but shows only its host.
    text += QStringLiteral("<br><a>Сайт:</a><a href=\"%1\">%2</a><br>").arg(site, QUrl(site).host());
    // One arg() call with three values replaces in a single pass, so a "%20" from the encoded body
    // is not mistaken for a place marker.
    text += QStringLiteral("<br><a>Почта:</a><a href=\"mailto:%1?body=%2\">%3</a></a>")
                .arg(mail, QString::fromLatin1(QUrl::toPercentEncoding(body)), tr("Задать вопрос по почте"));
    QWidget *window = MainWindow::instance();
    QMessageBox::about(this, window ? window->windowTitle() : QString(), text);
}
