/*
 * Drives the main window's menu bar as a user would and checks both the menu tree and what its
 * entries do. Entries are looked up by a numeric key and triggered through two small helpers, and
 * the effects are read back from the settings, the channel model, the close state, caught file
 * URLs or a simulated device. Qt Test calls init() and cleanup() around each data row, and these
 * decide whether the row gets a new window or shares one. Time scaling and the handler for file
 * URLs are set once, before the first window is built.
 */
#include "app/HMenuBar.h"
#include "app/MainWindow.h"
#include "app/WindowRig.h"
#include "device/ModelChannels.h"
#include "framework/HAction.h"
#include "framework/HStatusBar.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace {
// Takes the files the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name through the meta-object, so the name has to
    // match the string given to setUrlHandler().
    void open(const QUrl &url) { urls.append(url); }
};

// The titles of the menus leading to an action, outermost first.
QStringList menuPath(QAction *action)
{
    QStringList path;
    // Widgets that are not menus cast to null and leave the path empty, so the search moves on to
    // the next one.
    for (QWidget *w : action->associatedWidgets()) {
        auto *menu = qobject_cast<QMenu *>(w);
        while (menu) {
            path.prepend(menu->title());
            // A submenu sits in its parent through its menuAction(), so the widgets of that action
            // are the possible parents. For key 6 the walk prepends "Температура НАВУ", then
            // "Вид". The action of "Вид" belongs to the menu bar, which is no QMenu, so parent
            // stays null and the walk ends.
            QAction *owner = menu->menuAction();
            QMenu *parent = nullptr;
            for (QWidget *aw : owner->associatedWidgets())
                if ((parent = qobject_cast<QMenu *>(aw)))
                    break;
            menu = parent;
        }
        // Stop at the first menu found, or the titles of a second one would be put in front of the
        // finished path.
        if (!path.isEmpty())
            break;
    }
    return path;
}
} // namespace

class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // cleanup() leaves the window standing after a reading test, so it is dropped here when such a
    // test was the last one run.
    void cleanupTestCase() { m_rig.reset(); }
    void init();
    void cleanup();
    void entries_data();
    void entries();
    void menuOrder();
    void fontSizeEntries_data();
    void fontSizeEntries();
    void shortcutsReachTheEntries();
    void declinedRestartKeepsTheChoice_data();
    void declinedRestartKeepsTheChoice();
    void channelTableViews();
    void verificationViewFlags();
    void quitGoesThroughTheCloseProtocol();
    void documents_data();
    void documents();
    void aboutBox();
    void linkCommands();

private:
    // Looks the entry up in the current window on each call, so no pointer is kept across a
    // rebuild of the rig.
    HAction *entry(uchar key) { return m_rig->window->hMenuBar()->action(key); }
    void trigger(uchar key)
    {
        HAction *a = entry(key);
        // A failed check returns from this helper only; the calling test carries on with its next
        // line.
        QVERIFY(a);
        a->trigger();
    }

    std::unique_ptr<WindowRig> m_rig;
    // Registered by address as the URL receiver, so it has to live as long as tests can open
    // files.
    UrlCatcher m_urls;
};

void TestMenu::initTestCase()
{
    Timing::setScale(0.05);
    // openUrl() for file URLs now ends in m_urls instead of starting a desktop program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
}

// The tests that only read the menus share one window; the others get a fresh one.
static bool readsOnly()
{
    // The name comes without the data row, so all rows of entries() count as reading. A slot that
    // is renamed must be renamed here too, or it gets a new window for each row.
    const QByteArray name = QTest::currentTestFunction();
    return name == "entries" || name == "menuOrder";
}

void TestMenu::init()
{
    // The first reading test builds the window, and the 25 rows of entries() and menuOrder() then
    // use that one build.
    if (!m_rig || !readsOnly()) {
        m_rig.reset(new WindowRig);
        m_rig->build();
    }
    // The catcher outlives the window, so URLs from an earlier row are dropped here.
    m_urls.urls.clear();
}

void TestMenu::cleanup()
{
    if (!readsOnly())
        m_rig.reset();
    // The flag functions are held statically, not by a window, and those of
    // verificationViewFlags() refer to its local variables. Clearing them here also covers a test
    // that ended early on a failed check.
    HMenuBar::setVerificationViewFlags({});
}

void TestMenu::entries_data()
{
    // The order of the columns has to match the order in which the row lambda streams its values.
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("groupSize"); // 0: not in an exclusive group

    const QString view = QStringLiteral("Вид");
    // Rows are named by key, so a single entry can be run as "entries:20".
    auto row = [](int key, const QStringList &path, const char *caption, const QKeySequence &shortcut,
                  bool icon, bool checkable, int group) {
        QTest::addRow("%d", key) << key << path << QString::fromUtf8(caption) << shortcut << icon << checkable
                                 << group;
    };
    // An empty sequence equals the shortcut of an action that has none.
    const QKeySequence none;
    row(2, {QStringLiteral("Файл")}, "Выход", QKeySequence(QStringLiteral("Ctrl+Q")), true, false, 0);
    row(3, {QStringLiteral("Действия")}, "Подключить", QKeySequence(QStringLiteral("Ctrl+Shift+C")), true,
        false, 0);
    row(4, {QStringLiteral("Действия")}, "Отключить", QKeySequence(QStringLiteral("Ctrl+Shift+D")), true,
        false, 0);
    row(5, {QStringLiteral("Действия")}, "Считать все данные", QKeySequence(QStringLiteral("Ctrl+R")), true,
        false, 0);
    const QStringList temp{view, QStringLiteral("Температура НАВУ")};
    // Keys 6 to 8 exclude one another, so each of them reports a group of 3.
    row(6, temp, "Не отображать", none, false, true, 3);
    row(7, temp, "Средее значение", none, false, true, 3);
    row(8, temp, "Все значения", none, false, true, 3);
    const QStringList data{view, QStringLiteral("Данные")};
    // Keys 9 to 12 are checkable without a group, so each switches on and off by itself.
    row(9, data, "Среднее значение", none, false, true, 0);
    row(10, data, "Минимальное значение", none, false, true, 0);
    row(11, data, "Максимальное значение", none, false, true, 0);
    row(12, data, "Значение СКО", none, false, true, 0);
    const QStringList vr{view, QStringLiteral("Поверка")};
    row(13, vr, "Метки шаблона", none, false, true, 0);
    row(14, vr, "Поля СКО", none, false, true, 0);
    row(15, vr, "Поле неопределённости", none, false, true, 0);
    const QStringList bar{view, QStringLiteral("Положение поля кнопок")};
    row(16, bar, "Верхняя часть", none, false, true, 2);
    row(17, bar, "Нижняя часть", none, false, true, 2);
    const QStringList head{view, QStringLiteral("Шрифт заголовков")};
    row(18, head, "Обычный", none, false, true, 2);
    row(19, head, "Полужирный", none, false, true, 2);
    const QStringList size{view, QStringLiteral("Размер шрифта")};
    // The caption carries the current font scale, so this row holds only while the scale is 1. The
    // tests that change it do not run in the shared window.
    row(20, size, "Восстановить (1)", QKeySequence(QStringLiteral("Ctrl+Shift+R")), false, false, 0);
    row(21, size, "Увеличить", QKeySequence(QStringLiteral("Ctrl+Shift+PgUp")), false, false, 0);
    row(22, size, "Уменьшить", QKeySequence(QStringLiteral("Ctrl+Shift+PgDown")), false, false, 0);
    const QStringList help{QStringLiteral("Помощь")};
    row(23, help, "Открыть справку", QKeySequence(QStringLiteral("F1")), false, false, 0);
    row(24, help, "Расчет неопределенности", none, false, false, 0);
    row(25, help, "Регистры Modbus", none, false, false, 0);
    row(26, help, "О программе", none, false, false, 0);
}

void TestMenu::entries()
{
    QFETCH(int, key);
    QFETCH(QStringList, path);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, icon);
    QFETCH(bool, checkable);
    QFETCH(int, groupSize);

    HAction *a = entry(uchar(key));
    QVERIFY(a);
    QCOMPARE(menuPath(a), path);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(!a->icon().isNull(), icon);
    QCOMPARE(a->isCheckable(), checkable);
    QActionGroup *group = a->actionGroup();
    // The group's size includes the entry itself; an entry without a group counts as 0.
    QCOMPARE(group ? group->actions().size() : 0, groupSize);
    if (group)
        QVERIFY(group->isExclusive());
}

void TestMenu::menuOrder()
{
    QStringList top;
    for (QAction *a : m_rig->window->hMenuBar()->actions())
        top << a->text();
    QCOMPARE(top, (QStringList{QStringLiteral("Файл"), QStringLiteral("Действия"), QStringLiteral("Вид"),
                               QStringLiteral("Помощь")}));
    // Index 2 is "Вид", as the comparison above has just established.
    QMenu *view = m_rig->window->hMenuBar()->actions().at(2)->menu();
    QStringList sub;
    for (QAction *a : view->actions())
        sub << a->text();
    QCOMPARE(sub, (QStringList{QStringLiteral("Температура НАВУ"), QStringLiteral("Данные"),
                               QStringLiteral("Поверка"), QStringLiteral("Положение поля кнопок"),
                               QStringLiteral("Шрифт заголовков"), QStringLiteral("Размер шрифта")}));
    QList<int> keys;
    // findChildren() searches the whole object tree below the bar, in an order that need not
    // follow the keys, hence the sort before the first key is read.
    for (HAction *a : m_rig->window->hMenuBar()->findChildren<HAction *>())
        keys << a->key();
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys.first(), 2); // keys 0 and 1 are not used
    // entries() has a row for each key from 2 to 26, which is 25 keys, so an entry added without a
    // row there makes this count fail.
    QCOMPARE(keys.size(), 25);
}

void TestMenu::fontSizeEntries_data()
{
    // The keys are triggered in this order before anything is checked.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("larger");
    QTest::addColumn<bool>("smaller");

    QTest::newRow("start") << QList<int>{} << QStringLiteral("Восстановить (1)") << true << true;
    QTest::newRow("one larger") << QList<int>{21} << QStringLiteral("Восстановить (1.1)") << true << true;
    QTest::newRow("one smaller") << QList<int>{22} << QStringLiteral("Восстановить (0.9)") << true << true;
    // Nine copies of key 21. At 0.1 a step they would lead from 1 to 1.9, but the scale is held at
    // 1.8 and the entry for larger text is disabled.
    QTest::newRow("largest") << QVector<int>(9, 21).toList() << QStringLiteral("Восстановить (1.8)") << false
                             << true;
    // Six steps down would lead to 0.4; the scale is held at 0.5.
    QTest::newRow("smallest") << QVector<int>(6, 22).toList() << QStringLiteral("Восстановить (0.5)") << true
                              << false;
    QTest::newRow("larger then back")
        << QList<int>{21, 21, 21, 20} << QStringLiteral("Восстановить (1)") << true << true;
}

void TestMenu::fontSizeEntries()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, caption);
    QFETCH(bool, larger);
    QFETCH(bool, smaller);

    // Taken before the first trigger, as the size that belongs to scale 1.
    const qreal startSize = m_rig->window->font().pointSizeF();
    for (int key : keys)
        trigger(uchar(key));
    QCOMPARE(entry(20)->text(), caption);
    QCOMPARE(entry(21)->isEnabled(), larger);
    QCOMPARE(entry(22)->isEnabled(), smaller);
    // The window's font follows the scale.
    const double scale = Settings::instance()->fontScale();
    QVERIFY(qAbs(m_rig->window->font().pointSizeF() - startSize * scale) < 0.01);
    // Entry 20 returns the scale to 1, so the test ends at the scale it began with.
    trigger(20);
}

// Keyboard shortcuts trigger entries without their menus being opened.
void TestMenu::shortcutsReachTheEntries()
{
    MainWindow *w = m_rig->window.get();
    // Qt delivers window shortcuts only to an active window, so it is shown, exposed and activated
    // before the first key.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QTest::keyClick(w, Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(entry(20)->text(), QStringLiteral("Восстановить (1.1)"));
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Settings::instance()->fontScale(), 1.0);

    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    // The close state is 1 as soon as the key is handled. The window hides later, through the
    // event loop that the wait below keeps running.
    QCOMPARE(w->closeState(), uchar(1));
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
}

void TestMenu::declinedRestartKeepsTheChoice_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("kept");
    // Each row triggers the second entry of an exclusive pair and expects the first to stay
    // chosen.
    QTest::newRow("button bar") << 17 << 16;
    QTest::newRow("header font") << 19 << 18;
}

void TestMenu::declinedRestartKeepsTheChoice()
{
    QFETCH(int, key);
    QFETCH(int, kept);
    int asked = 0;
    // Answers the restart question with no and counts how often it is asked.
    Settings::setRestartQuestion([&asked] {
        ++asked;
        return false;
    });
    trigger(uchar(key));
    // Once only: putting the check mark back must not ask again.
    QCOMPARE(asked, 1);
    // Triggering has already moved the mark within the exclusive group, so a declined restart has
    // to move it back.
    QVERIFY(entry(uchar(kept))->isChecked());
    QVERIFY(!entry(uchar(key))->isChecked());
    // Both settings are compared in both rows, so declining one choice must leave the other alone
    // as well.
    QCOMPARE(Settings::instance()->txtBtBar, uchar(0));
    QCOMPARE(Settings::instance()->txtHeadMode, uchar(0));
    QVERIFY(!Settings::instance()->restartRequested);
    QCOMPARE(m_rig->window->closeState(), uchar(0));
}

void TestMenu::channelTableViews()
{
    ModelChannels *channels = ModelChannels::instance();
    trigger(8);
    // The display mode is the key less 6: entry 8 gives 2, entry 7 gives 1 and entry 6 gives 0.
    QCOMPARE(channels->displayMode(), 2);
    QVERIFY(entry(8)->isChecked() && !entry(6)->isChecked() && !entry(7)->isChecked());
    trigger(7);
    QCOMPARE(channels->displayMode(), 1);

    // Statistics columns: mean, minimum, maximum, deviation are options 2 to 5.
    for (int key = 9; key <= 12; ++key) {
        // The option is the key less 7, so keys 9 to 12 reach options 2 to 5. The state is read
        // first because the test assumes no starting value.
        const bool before = channels->viewOption(key - 7);
        trigger(uchar(key));
        QCOMPARE(channels->viewOption(key - 7), !before);
        QCOMPARE(entry(uchar(key))->isChecked(), !before);
    }

    // Changes made elsewhere show when the menu opens.
    channels->setDisplayMode(0);
    channels->setViewOption(4, !channels->viewOption(4));
    QMenu *view = m_rig->window->hMenuBar()->actions().at(2)->menu();
    // Emitting the signal runs the refresh that opening the menu would, without a popup on screen.
    // Option 4 belongs to entry 11.
    emit view->aboutToShow();
    QVERIFY(entry(6)->isChecked());
    QCOMPARE(entry(11)->isChecked(), channels->viewOption(4));
}

void TestMenu::verificationViewFlags()
{
    // Nothing to act on until the verification setup registers its flags.
    QVERIFY(!entry(13)->isEnabled());
    // Flags 0 to 2 belong to entries 13 to 15.
    bool flags[3] = {true, false, false};
    QList<QPair<int, bool>> sets;
    HMenuBar::setVerificationViewFlags({[&flags](int f) { return flags[f]; },
                                        [&flags, &sets](int f, bool on) {
                                            flags[f] = on;
                                            sets.append(qMakePair(f, on));
                                        }});
    // Its name speaks of fonts, but entries 13 to 15 are what is read after this call.
    m_rig->window->updateFontMenu();
    QVERIFY(entry(13)->isEnabled());
    QVERIFY(entry(13)->isChecked());
    QVERIFY(!entry(15)->isChecked());

    trigger(15);
    QCOMPARE(sets, (QList<QPair<int, bool>>{qMakePair(2, true)}));
    // An entry whose state already matches the flag sets nothing.
    entry(14)->setChecked(false);
    // The handler is called directly, since trigger() would first toggle the checkable entry and
    // so make its state differ from flag 1.
    m_rig->window->hMenuBar()->onActionTriggered(entry(14));
    QCOMPARE(sets.size(), 1);
}

void TestMenu::quitGoesThroughTheCloseProtocol()
{
    MainWindow *w = m_rig->window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // With the old file gone, its presence later proves that quitting wrote the settings.
    QFile::remove(m_rig->confPath());
    trigger(2);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_rig->confPath()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    // State 2 is reached when the close is complete; shortcutsReachTheEntries() sees 1 while it is
    // under way.
    QCOMPARE(w->closeState(), uchar(2));
    QVERIFY(!ModbusHandler::instance()->isRunning());
    // A separate QSettings reads back what reached the file, here the key txtGeometry in section
    // VIEW.
    QSettings conf(m_rig->confPath(), QSettings::IniFormat);
    QVERIFY(!conf.value(QStringLiteral("VIEW/txtGeometry")).toString().isEmpty());
}

void TestMenu::documents_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("file");
    QTest::newRow("help") << 23 << QStringLiteral("help.chm");
    QTest::newRow("uncertainty") << 24 << QStringLiteral("und.pdf");
    QTest::newRow("registers") << 25 << QStringLiteral("modbus.pdf");
}

void TestMenu::documents()
{
    QFETCH(int, key);
    QFETCH(QString, file);
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
    // Removes a leftover, so the first trigger meets a missing file and has to answer with a
    // message naming the full path.
    QFile::remove(path);

    trigger(uchar(key));
    QVERIFY(m_urls.urls.isEmpty());
    QCOMPARE(m_rig->messages.size(), 1);
    QVERIFY(m_rig->messages.first().contains(path));

    // An empty file will do, as only its presence matters here.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    trigger(uchar(key));
    // Removed before the comparisons, because a failed one returns at once and would leave the
    // file behind.
    QFile::remove(path);
    QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(m_rig->messages.size(), 1);
}

void TestMenu::aboutBox()
{
    QString title, text;
    // The box blocks trigger() in its own event loop, so the timer is set beforehand and fires
    // inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a box both strings stay empty and the checks below fail.
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        // Ends the box's event loop, which lets trigger() return.
        box->accept();
    });
    trigger(26);
    QCOMPARE(title, m_rig->window->windowTitle());
    // The version is spelled out here and again in the mail body below; both change together.
    QVERIFY(text.startsWith(QStringLiteral("<a>АРМ НАВУ-7700 1.1.10\n</a><br>")));
    QVERIFY(text.contains(QStringLiteral("ТОРВЕЛ-НАВУ-7700 по USB и Ethernet интерфейсу.")));
    QVERIFY(text.contains(QStringLiteral("<br><a>Сайт:</a>")));
    QVERIFY(text.contains(QStringLiteral("mailto:")));
    QVERIFY(text.contains(QStringLiteral(">Задать вопрос по почте<")));
    // The message body carries the version.
    QVERIFY(text.contains(
        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Вопрос по АРМ-НАВУ-7700 1.1.10. ")))));
}

// The link commands only queue the driver's actions; the simulator sees them.
void TestMenu::linkCommands()
{
    NavuSimProcess sim;
    // The simulator has to run before the settings are filled in, because its port is read from
    // it.
    QVERIFY(WindowRig::startSimulator(sim, {}));
    Settings *s = Settings::instance();
    s->prModbusMode->setValue(0);
    s->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("127.0.0.1")));
    s->prModbusTcpPort->setValue(sim.port());
    // Applied after mode, address and port are all set, and before the connect entry is triggered.
    s->applyConnectionSettings();
    QLabel *state = m_rig->window->hStatusBar()->stateLabel();

    trigger(3);
    QTRY_VERIFY_WITH_TIMEOUT(DeviceNavu::instance()->isConnected(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Связь установлена"), 10000);
    // Wait until connecting has left no action pending, so that the spy created next sees the
    // result of trigger(5).
    QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 10000);

    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    trigger(5);
    // Other actions may finish too, so the spy is searched for the read-all action instead of
    // taking its first signal.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(finished.begin(), finished.end(),
                                         [](const QList<QVariant> &args) {
                                             return args.at(0).toInt() == ModbusHandler::actReadAll;
                                         }),
                             10000);

    trigger(4);
    QTRY_VERIFY_WITH_TIMEOUT(!DeviceNavu::instance()->isConnected(), 10000);
    QTRY_COMPARE(state->text(), QStringLiteral("Нет связи"));
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
