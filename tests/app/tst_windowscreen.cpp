// The whole workstation, every page of it as the program registers them, on a
// 1024×768 screen with no window manager: the window keeps the width it starts
// with on every first visit of every page and sub-page, and what the pages show
// (buttons, fields, labels, table columns) lies whole inside it. The HART page
// comes with the program's bridge and log.

#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "app/WindowRig.h"
#include "calibration/GradDatabase.h"
#include "calibration/TabCalibration.h"
#include "device/ArchiveHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "device/ModelArchive.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/HButton.h"
#include "framework/HTabWidget.h"
#include "framework/ScreenLocker.h"
#include "framework/StartOptions.h"
#include "framework/Timing.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/TabGraduation.h"
#include "program/ProgramLayers.h"
#include "verification/TabVerification.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QtTest>

namespace {

const QSize kScreen(1024, 768);

// Lets every pending layout request and resize reach its widget.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A widget that sits in a scroll area's viewport may be scrolled out of view.
bool insideScrollArea(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

// The text a widget shows, for the messages.
QString shownText(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    return QString();
}

// The width a button's or a combo box's text is drawn in, as the style lays it out.
int textRoom(QWidget *w)
{
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.rect = b->rect();
        return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.rect = c->rect();
        option.editable = c->isEditable();
        return c->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c)
            .width();
    }
    return INT_MAX;
}

// What that text needs: its widest line, and the icon beside it.
int textNeeds(QWidget *w)
{
    int icon = 0;
    QString text;
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        text = b->text();
        icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // A caption that may break is drawn in two lines when one does not fit.
        auto *h = qobject_cast<HButton *>(b);
        if (h && h->wrapAllowed() && b->fontMetrics().horizontalAdvance(text) + icon > textRoom(w))
            text = h->wrappedText();
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        text = c->currentText();
        icon = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
    } else {
        return 0;
    }
    text.remove(QLatin1Char('&'));
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, w->fontMetrics().horizontalAdvance(line));
    return widest == 0 ? 0 : widest + icon;
}

// The first cell of a table's first rows narrower than its text, or empty.
QString cutCell(QTableView *table)
{
    QAbstractItemModel *m = table->model();
    if (!m)
        return QString();
    for (int row = 0; row < qMin(m->rowCount(), 40); ++row) {
        if (table->isRowHidden(row))
            continue;
        for (int column = 0; column < m->columnCount(); ++column) {
            if (table->isColumnHidden(column) || table->columnSpan(row, column) > 1 ||
                table->rowSpan(row, column) > 1)
                continue;
            const QModelIndex index = m->index(row, column);
            const QString text = index.data().toString();
            if (text.isEmpty())
                continue;
            // The text with the item's margins and check box as the style draws them.
            QStyle *style = table->style();
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            const int box = index.data(Qt::CheckStateRole).isValid()
                                ? style->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * margin
                                : 0;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : table->font());
            int widest = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                widest = qMax(widest, metrics.horizontalAdvance(line));
            const int needed = widest + 2 * margin + box;
            const int shown = table->columnWidth(column);
            // A table that wraps its cells may show a text in the lines its row holds.
            const QRect wrapped =
                metrics.boundingRect(QRect(0, 0, shown - 2 * margin - box, 10000), Qt::TextWordWrap, text);
            const bool fitsWrapped = table->wordWrap() && wrapped.width() <= shown - 2 * margin - box &&
                                     wrapped.height() <= table->rowHeight(row) - 2;
            if (shown < needed && !fitsWrapped)
                return QStringLiteral("cell \"%1\" %2 px of %3").arg(text).arg(shown).arg(needed);
        }
    }
    return QString();
}

// The first visible widget of the window that is cut: reaching past the
// window or its parent, narrower than its text needs, or a table whose columns
// reach past its view with no scroll bar to reach them. Empty when none is.
QString firstCut(QWidget *window)
{
    const QRect windowRect = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        const bool button = qobject_cast<QAbstractButton *>(w) != nullptr;
        const bool label = qobject_cast<QLabel *>(w) != nullptr;
        const bool field = qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w);
        auto *table = qobject_cast<QTableView *>(w);
        if (!button && !label && !field && !table)
            continue;
        if (insideScrollArea(w, window))
            continue;
        const QString name =
            QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), shownText(w));
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!windowRect.contains(inWindow))
            return QStringLiteral("%1 at %2,%3 %4×%5 reaches past the window")
                .arg(name)
                .arg(inWindow.x())
                .arg(inWindow.y())
                .arg(inWindow.width())
                .arg(inWindow.height());
        if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
            return QStringLiteral("%1 reaches past its parent").arg(name);
        const int room = textRoom(w);
        const int needed = textNeeds(w);
        if (needed > room)
            return QStringLiteral("%1 has %2 px for its text of %3 px").arg(name).arg(room).arg(needed);
        if (label && !static_cast<QLabel *>(w)->wordWrap() && w->width() < w->sizeHint().width() &&
            !static_cast<QLabel *>(w)->text().isEmpty())
            return QStringLiteral("%1 is %2 px wide of %3")
                .arg(name)
                .arg(w->width())
                .arg(w->sizeHint().width());
        if (table) {
            const QString cell = cutCell(table);
            if (!cell.isEmpty())
                return QStringLiteral("%1: %2").arg(name, cell);
        }
        if (table && table->model() && table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            table->horizontalHeader()->length() > table->viewport()->width() + 1)
            return QStringLiteral("%1: columns %2 px in %3 px")
                .arg(name)
                .arg(table->horizontalHeader()->length())
                .arg(table->viewport()->width());
    }
    return QString();
}

// The widgets whose least size is widest, for the message of a window that grew
// (the pages not in view count too: a stack of pages is as wide as its widest).
QString widestNeeds(QWidget *window)
{
    QList<QPair<int, QString>> needs;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window)
            continue;
        const int width = qMax(w->minimumSizeHint().width(), w->minimumWidth());
        if (width > kScreen.width() / 3)
            needs.append({width, QStringLiteral("%1(%2) %3")
                                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                          shownText(w))});
    }
    std::sort(needs.begin(), needs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList lines;
    for (const auto &n : needs.mid(0, 30))
        lines << QStringLiteral("%1: %2").arg(n.first).arg(n.second);
    return lines.join(QStringLiteral("; "));
}

} // namespace

class TestWindowScreen : public QObject {
    Q_OBJECT

    QString m_tag;
    QString m_pictures;

    void savePicture(QWidget *window, const QString &name)
    {
        QString file = QStringLiteral("windowscreen_%1_%2.png").arg(m_tag, name);
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
        const QString path = QDir(m_pictures).filePath(file);
        QVERIFY(window->grab().save(path));
    }

    // The window within the screen, and what it shows whole.
    void checkFits(MainWindow *window, const QString &where)
    {
        settle();
        const QString place = QStringLiteral("%1: ").arg(where);
        QVERIFY2(window->width() <= kScreen.width() && window->height() <= kScreen.height(),
                 qPrintable(place + QStringLiteral("window %1×%2; widest: %3")
                                        .arg(window->width())
                                        .arg(window->height())
                                        .arg(widestNeeds(window))));
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(least.width() <= kScreen.width() && least.height() <= kScreen.height(),
                 qPrintable(place + QStringLiteral("least size %1×%2; widest: %3")
                                        .arg(least.width())
                                        .arg(least.height())
                                        .arg(widestNeeds(window))));
        const QString cut = firstCut(window);
        QVERIFY2(cut.isEmpty(), qPrintable(place + cut));
    }

    // Every sub-page of the pages in view, each made current once.
    void visitSubPages(MainWindow *window, QWidget *page, const QString &where, const QString &key)
    {
        int n = 0;
        for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
            ++n;
            if (!tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                const QString here = where + QStringLiteral(" / ") + tabs->tabText(i);
                settle();
                savePicture(window, QStringLiteral("%1-%2-%3").arg(key).arg(n).arg(i));
                checkFits(window, here);
                if (QTest::currentTestFailed())
                    return;
            }
            tabs->setCurrentIndex(0);
            settle();
        }
    }

    // A graduation run started from its tab, its table holding the reference and every sensor.
    static bool startGraduation(int sensors)
    {
        auto *tab = MainWindow::instance()->findChild<TabGraduation *>();
        ModelGrConfig *config = ModelGrConfig::instance();
        ModbusHandler *driver = ModbusHandler::instance();
        if (!tab || !config || !tab->button(0))
            return false;
        // The press is taken once the reads that the connection began are over.
        QAbstractButton *start = tab->button(0);
        if (!TestSupport::waitFor([driver, start] { return !driver->actionPending() && start->isEnabled(); },
                                  30000))
            return false;
        start->click();
        return TestSupport::waitFor(
            [tab, sensors] {
                return tab->button(1) != nullptr && ModelGrDisplay::instance()->rowCount() == sensors + 1;
            },
            30000);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.05);
        qputenv("NAVU_TIME_SCALE", "0.05");
        ProgramLayers::registerInMainWindow();
        // As on a Russian desktop: numbers with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The font an X desktop without settings of its own gives the program.
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        m_pictures = QDir::temp().filePath(QStringLiteral("windowscreen"));
        QDir().mkpath(m_pictures);
        qInfo() << "pictures in" << m_pictures;
    }

    // Started without a stored geometry, every page and sub-page visited in
    // tab order, under every start option that adds pages.
    void everyPageFits_data()
    {
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<bool>("graduation");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("sensors");
        QTest::newRow("no options") << false << false << false << 0;
        QTest::newRow("--calibration") << true << false << false << 0;
        QTest::newRow("-w") << false << true << false << 0;
        QTest::newRow("-w --calibration") << true << true << false << 0;
        // The calibrator's settings, channels and outputs fill the tables.
        QTest::newRow("-w --calibration, connected") << true << true << true << 0;
        // The most sensors a graduation run can show: ten on the calibrator, in the run's
        // table and as the measurement's channels.
        QTest::newRow("-w, graduation of ten sensors") << false << true << true << 10;
    }
    void everyPageFits()
    {
        QFETCH(bool, calibration);
        QFETCH(bool, graduation);
        QFETCH(bool, connected);
        QFETCH(int, sensors);
        m_tag = QString::fromLatin1(QTest::currentDataTag());
        StartOptions &options = StartOptions::instance();
        options.calibration = calibration;
        options.onewiregrad = graduation;
        // The records' database belongs to this row's home: the connection ends with its window,
        // as it does with the program, and the next row opens its own.
        struct CloseDatabase {
            ~CloseDatabase() { GradDatabase::close(); }
        } closeDatabase;
        WindowRig rig;
        MainWindow *window = rig.build();
        window->move(0, 0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        NavuSimProcess sim;
        if (connected) {
            QVERIFY(WindowRig::startSimulator(sim, {}));
            if (sensors > 0) {
                QStringList bus;
                for (int i = 0; i < sensors; ++i)
                    bus << QStringLiteral("28-0000%1:0.1:0:0").arg(0xA1B2C300 + i, 8, 16, QLatin1Char('0'));
                QVERIFY(sim.control(QStringLiteral("onewire ") + bus.join(QLatin1Char(';'))));
            }
            QVERIFY(rig.connectTcp(sim.port()));
            TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
            QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actReadAll));
            QVERIFY(finished.waitForFirst(int(ModbusHandler::actReadAll), 30000));
            if (sensors > 0)
                QVERIFY(startGraduation(sensors));
        }
        savePicture(window, QStringLiteral("start"));
        checkFits(window, QStringLiteral("start"));
        // The archive page's first showing lists the folders anew and fits its field to them.
        TestSupport::QueuedSpy archive(ArchiveHandler::instance(), &ArchiveHandler::signalActionFinish);
        HTabWidget *tabs = window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            if (qobject_cast<TabArchive *>(tabs->currentWidget()))
                QVERIFY(archive.waitForFirst(int(ArchiveHandler::ActionRescan), 30000));
            const QString where = tabs->tabText(i);
            settle();
            savePicture(window, QString::number(i));
            checkFits(window, where);
            visitSubPages(window, tabs->currentWidget(), where, QString::number(i));
            if (QTest::currentTestFailed())
                return;
        }
        // Back at the first page the window has not grown on the way.
        tabs->setCurrentIndex(0);
        checkFits(window, QStringLiteral("back at the start"));
    }

    // The HART page as the program has it: the bridge is there from the window's start and idle
    // until HART mode starts (no link bound, no configurator started, the calibrator connected or
    // not); what the configurator's leaving says reaches the page's log as it reads, and one box;
    // "Очистить" empties the log.
    void hartPageAsTheProgramHasIt()
    {
        StartOptions &options = StartOptions::instance();
        options.calibration = false;
        options.onewiregrad = false;
        WindowRig rig;
        NavuSimProcess sim;
        QVERIFY(WindowRig::startSimulator(sim, {}));
        MainWindow *window = rig.buildConnected(sim.port());
        QVERIFY(window);
        HartResender *bridge = HartResender::instance();
        QVERIFY2(bridge, "the window has no HART bridge");
        QCOMPARE(bridge->parent(), window);
        QVERIFY(!bridge->isActive());
        QVERIFY(!bridge->isRunning());
        QCOMPARE(bridge->process()->state(), QProcess::NotRunning);
        auto *page = window->findChild<TabHart *>();
        QVERIFY(page);
        auto *log = page->findChild<HTextLog *>();
        QVERIFY2(log, "the HART page has no log");

        const QString head = QStringLiteral("Работа с прибором завершена. Для прибора ПД-100, адрес 0:");
        const QString line =
            QStringLiteral("не завершено: <Фиксированный ток> & выход остаётся фиксированным");
        emit bridge->process()->signalLeavingMessage(head + QLatin1Char('\n') + line);
        QCOMPARE(log->toPlainText(), head + QLatin1Char('\n') + line);
        QTRY_COMPARE(rig.messages.size(), 1);
        QVERIFY(rig.messages.first().contains(QStringLiteral("не завершено")));

        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QVERIFY(log->toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestWindowScreen)
#include "tst_windowscreen.moc"
