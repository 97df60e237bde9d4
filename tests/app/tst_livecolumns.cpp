// The live pages' left column (the channel settings and the named sets) beside
// the right one (the value selector, the channels) at the window widths the
// program meets: every name, value, editor and button of the column is whole
// and inside the part of the column in view, and the selector keeps its mode
// buttons whole beside its digits.

#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "app/TabDisplay.h"
#include "app/WindowRig.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfigPickerWidget.h"
#include "framework/HParameter.h"
#include "framework/HSplitter.h"
#include "framework/HTabWidget.h"
#include "framework/HTableView.h"
#include "framework/ScreenLocker.h"

#include <QAbstractButton>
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
#include <QtTest>

namespace {

// Delivering a layout request can resize widgets and post further requests up or down the tree, so
// one pass may leave a nested layout half done. Five rounds let such chains run out before
// anything is measured.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Serves only the failure messages. A widget that is neither button, label nor combo box gets its
// class with an empty text, so a line edit reads QLineEdit "".
QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *c = qobject_cast<const QComboBox *>(w))
        text = c->currentText();
    // Both arguments go into one call, so a '%1' inside the widget's own text is not taken for a
    // placeholder.
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// The widest line of a text in a font, '&' marks left out.
int textWidth(const QFontMetrics &metrics, QString text)
{
    text.remove(QLatin1Char('&'));
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a combo box draws its text in, as the style lays it out.
int comboTextRoom(QComboBox *c)
{
    // The option is filled by hand because the style places the edit field by rectangle and
    // editability. The width it returns is already less the frame and the arrow.
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.rect = c->rect();
    option.editable = c->isEditable();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
}

// The first widget of the column, outside the table, that is cut: narrower
// than its least size or its text, or reaching past the column's part in view.
QString cutWidget(QWidget *column, const QRect &inView)
{
    for (QWidget *w : column->findChildren<QWidget *>()) {
        // The table's own parts are left to cutCell: its viewport and headers are children of the
        // view, and cell editors are children of the viewport, hence the look at parent and
        // grandparent. The table itself passes, as its parent is no item view.
        if (!w->isVisible() || qobject_cast<QAbstractItemView *>(w->parentWidget()) ||
            (w->parentWidget() && qobject_cast<QAbstractItemView *>(w->parentWidget()->parentWidget())))
            continue;
        const bool button = qobject_cast<QAbstractButton *>(w) != nullptr;
        const bool label = qobject_cast<QLabel *>(w) != nullptr;
        auto *combo = qobject_cast<QComboBox *>(w);
        if (!button && !label && !combo && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QTableView *>(w))
            continue;
        // In the column's coordinates, whatever the nesting. QRect's right() is left + width - 1,
        // so with 0..299 in view a widget at 200 may be 100 px wide (right 299) but not 101.
        const QRect r(w->mapTo(column, QPoint(0, 0)), w->size());
        if (!inView.contains(r))
            return QStringLiteral("%1 at %2..%3 outside the column's %4..%5")
                .arg(nameOf(w))
                .arg(r.left())
                .arg(r.right())
                .arg(inView.left())
                .arg(inView.right());
        // Line edits and the table are held only to their position, as their contents may scroll.
        // The others must also have the least width they ask for.
        if ((button || label || combo) && w->width() < w->minimumSizeHint().width())
            return QStringLiteral("%1 %2 px wide of its least %3")
                .arg(nameOf(w))
                .arg(w->width())
                .arg(w->minimumSizeHint().width());
        // A label with text must get its full hint, not just the minimum, since it would otherwise
        // be drawn clipped. One without text has nothing to cut.
        if (label && !static_cast<QLabel *>(w)->text().isEmpty() && w->width() < w->sizeHint().width())
            return QStringLiteral("%1 %2 px wide of %3")
                .arg(nameOf(w))
                .arg(w->width())
                .arg(w->sizeHint().width());
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            QStyleOptionButton option;
            option.initFrom(b);
            option.rect = b->rect();
            // The contents rectangle leaves out the style's frame and padding, so a button that
            // passed the minimum check can still fail here. A 60 px text with a 16 px icon needs
            // 60 + 16 + 4 = 80 px.
            const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            const int needs = textWidth(b->fontMetrics(), b->text()) + icon;
            if (needs > room)
                return QStringLiteral("%1 has %2 px for %3").arg(nameOf(w)).arg(room).arg(needs);
        }
        if (combo && textWidth(combo->fontMetrics(), combo->currentText()) > comboTextRoom(combo))
            return QStringLiteral("%1 has %2 px for its text").arg(nameOf(w)).arg(comboTextRoom(combo));
    }
    return QString();
}

// The first cell of the settings' table whose text does not fit it (in the
// lines a row holds, broken at spaces), or a value row whose editor cuts its
// choice; or columns reaching past the view.
QString cutCell(HTableView *table)
{
    auto *model = qobject_cast<HParameterTableModel *>(table->model());
    if (!model)
        return QStringLiteral("no settings model");
    QStyle *style = table->style();
    // Item views inset a cell's text by the focus frame margin plus one pixel on both sides. With
    // a style margin of 2 that is 2 * (2 + 1) = 6 px off each column's width.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics metrics(table->font());
    QHeaderView *header = table->horizontalHeader();
    // A scrolled or overlong header would make the per-cell checks below meaningless: each cell
    // could be wide enough and still lie outside the view.
    if (header->length() > table->viewport()->width() || table->horizontalScrollBar()->value() != 0)
        return QStringLiteral("columns %1 px in a view of %2 px")
            .arg(header->length())
            .arg(table->viewport()->width());
    for (int column = 0; column < model->columnCount(); ++column) {
        const int heading = textWidth(metrics, model->headerData(column, Qt::Horizontal).toString()) + margin;
        if (header->sectionSize(column) < heading)
            return QStringLiteral("heading %1: %2 px of %3")
                .arg(column)
                .arg(header->sectionSize(column))
                .arg(heading);
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const int height = table->rowHeight(row) - 2;
        for (int column = 0; column < 2; ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant key = index.data(Qt::UserRole + 1);
            // A name cell counts as a button when its key, cut to a signed byte, is not negative:
            // 3 is a button, while 255 becomes -1 and is not. A button's text comes from the next
            // role instead of the display role.
            const bool button = column == 0 && key.isValid() && qint8(key.toInt()) >= 0;
            const QString text = button ? index.data(Qt::UserRole + 2).toString() : index.data().toString();
            const int room = table->columnWidth(column) - margin;
            // The height of 10000 leaves the wrapped text free to grow downwards, so the result
            // shows the height it really takes. A single word wider than the room cannot be broken
            // and shows up as a width above it.
            const QRect laid = metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
            if (laid.width() > room || laid.height() > height)
                return QStringLiteral("row %1 \"%2\": %3×%4 px in %5×%6")
                    .arg(row)
                    .arg(text)
                    .arg(laid.width())
                    .arg(laid.height())
                    .arg(room)
                    .arg(height);
        }
        // The editor of a list row shows its choice whole.
        auto *choices = dynamic_cast<ParameterEnum *>(model->parameterAt(row));
        if (!choices || !choices->isEditable())
            continue;
        const QModelIndex cell = model->index(row, 1);
        // A persistent editor opens without a click or key press, which gives a real combo box,
        // laid out by the view, to measure.
        table->openPersistentEditor(cell);
        settle();
        QWidget *field = table->indexWidget(cell);
        // The combo box is looked for among the descendants of the cell's editor, so an editor
        // that is itself a bare combo box would be reported as missing.
        auto *editor = field ? field->findChild<QComboBox *>() : nullptr;
        if (!editor || !editor->isVisible()) {
            table->closePersistentEditor(cell);
            return QStringLiteral("row %1: no editor").arg(row);
        }
        const int needs = textWidth(editor->fontMetrics(), editor->currentText());
        const int room = comboTextRoom(editor);
        // Both widths are taken before closing, as the editor must not be touched afterwards.
        // Closing before the comparison means a failing row leaves no open editor behind.
        table->closePersistentEditor(cell);
        settle();
        if (needs > room)
            return QStringLiteral("row %1: choice \"%2\" %3 px in an editor of %4")
                .arg(row)
                .arg(choices->toString())
                .arg(needs)
                .arg(room);
    }
    return QString();
}

// The selector's mode buttons: laid out, inside it, apart from the digits and wide enough for their texts.
QString cutSelector(OutputValueSelector *selector)
{
    OutputValueSelectorPrivate *d = selector->privateObject();
    const QList<DigitButtonPair> digits = d->digitButtonList();
    if (digits.isEmpty())
        return QStringLiteral("no digit buttons");
    // In mode 1 a single button carries either of two texts; in the other modes three buttons
    // stand side by side, each with its own.
    const bool counter = d->mode == 1;
    const QList<int> ids =
        counter ? QList<int>{OutputValueSelectorPrivate::ButtonCounter}
                : QList<int>{OutputValueSelectorPrivate::ButtonSettings,
                             OutputValueSelectorPrivate::ButtonNext, OutputValueSelectorPrivate::ButtonAuto};
    const QStringList texts = counter ? QStringList{QStringLiteral("Пуск"), QStringLiteral("Стоп")}
                                      : QStringList{d->settingsText, d->nextText, d->autoText};
    for (int id : ids) {
        const QRect r = d->modeButton(id).rect;
        if (r.isNull())
            return QStringLiteral("mode button %1 not shown in a selector of %2 px")
                .arg(id)
                .arg(selector->width());
        if (!selector->rect().contains(r))
            return QStringLiteral("mode button %1 reaches past the selector").arg(id);
        if (r.left() <= digits.last().plusRect.right())
            return QStringLiteral("mode button %1 over the digits").arg(id);
        // Each button is held to every text of its set, not only its own. With texts of 40, 62 and
        // 38 px all three buttons need at least 62 px, and the counter button fits both its
        // captions.
        for (const QString &text : texts) {
            if (textWidth(selector->fontMetrics(), text) > r.width())
                return QStringLiteral("mode button %1: \"%2\" in %3 px").arg(id).arg(text).arg(r.width());
        }
    }
    return QString();
}

} // namespace

// All rows share one window, one simulator and one connection, made in initTestCase. A row
// therefore starts from whatever the row before left, and columnWhole has to set mode, channel and
// size itself.
class TestLiveColumns : public QObject {
    Q_OBJECT

    WindowRig *m_rig = nullptr;
    NavuSimProcess m_sim;
    QString m_pictures;

    TabDisplay *page(int id) const
    {
        // The search goes through all descendants of the window, so the page need not be the
        // current one. It gives null when no page has the id, which the caller checks.
        for (TabDisplay *p : m_rig->window->findChildren<TabDisplay *>()) {
            if (p->tabId() == id)
                return p;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.05);
        // Set before the simulator starts, so that a child process inheriting the environment gets
        // the same time scale as this one.
        qputenv("NAVU_TIME_SCALE", "0.05");
        // Locale and font come before the window is built, because the widths under test depend on
        // how numbers and texts are written and drawn.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        m_pictures = QDir::temp().filePath(QStringLiteral("livecolumns"));
        QDir().mkpath(m_pictures);
        qInfo() << "pictures in" << m_pictures;
        m_rig = new WindowRig;
        MainWindow *window = m_rig->build();
        window->move(0, 0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(WindowRig::startSimulator(m_sim, {}));
        QVERIFY(m_rig->connectTcp(m_sim.port(), 30000));
    }
    void cleanupTestCase()
    {
        // The window goes first, while the simulator it is connected to still runs.
        delete m_rig;
        m_sim.stop();
    }

    void columnWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pageId");
        QTest::addColumn<QStringList>("channel");
        const QList<QSize> sizes{{1024, 768}, {1280, 800}, {1600, 900}};
        // Main channel on; registers 96 mode, 110 thermocouple, 111 resistance thermometer,
        // 112 reference junction, 114 compensation, 80 the configuration; 97 the signal, last.
        const QList<QPair<QString, int>> channels{
            {QStringLiteral("measuring Ni1000, extended"), 4},
            {QStringLiteral("reproducing K with a deviation polynomial"), 5},
            {QStringLiteral("reproducing current"), 5},
            {QStringLiteral("reproducing pulses"), 5},
        };
        // Matched to the channels above by index, so both lists must keep the same order and
        // length. The signal command must stay last, since columnWhole reads the expected signal
        // from it.
        const QList<QStringList> commands{
            {QStringLiteral("set H 80 1"), QStringLiteral("set H 81 1"), QStringLiteral("set H 96 0"),
             QStringLiteral("set H 111 13"), QStringLiteral("set H 97 0")},
            {QStringLiteral("set H 80 0"), QStringLiteral("set H 81 1"), QStringLiteral("set H 96 1"),
             QStringLiteral("set H 110 5"), QStringLiteral("set H 112 2"), QStringLiteral("set H 114 1"),
             QStringLiteral("set H 97 1")},
            {QStringLiteral("set H 80 0"), QStringLiteral("set H 81 1"), QStringLiteral("set H 96 1"),
             QStringLiteral("set H 97 6")},
            {QStringLiteral("set H 80 0"), QStringLiteral("set H 81 1"), QStringLiteral("set H 96 1"),
             QStringLiteral("set H 97 14")},
        };
        // Three sizes by four channels give 12 rows. The tag, such as "1024x768 reproducing
        // current", also becomes the picture's file name.
        for (const QSize &size : sizes) {
            for (int i = 0; i < channels.size(); ++i) {
                const QString tag =
                    QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(channels.at(i).first);
                QTest::newRow(qPrintable(tag)) << size << channels.at(i).second << commands.at(i);
            }
        }
    }
    void columnWhole()
    {
        QFETCH(QSize, size);
        QFETCH(int, pageId);
        QFETCH(QStringList, channel);
        TabDisplay *live = page(pageId);
        QVERIFY(live);
        // The trend of the rows before is not drawn again and again.
        if (GraphHandler *graph = GraphHandler::instance())
            graph->clear();
        MainWindow *window = m_rig->window.get();
        window->tabWidget()->setCurrentWidget(live);
        window->resize(size);
        ModbusHandler *driver = ModbusHandler::instance();
        // The page's mode runs: its table takes edits.
        if (!live->isModeActive()) {
            const int start = pageId == 4 ? ModbusHandler::actMeasureStart : ModbusHandler::actEmulStart;
            QVERIFY(TestSupport::waitFor([driver, start] { return driver->requestAction(start); }, 30000));
            QTRY_VERIFY_WITH_TIMEOUT(live->isModeActive(), 30000);
        }
        // The channel as set, read by the page (a start may still write what the page held).
        const int read =
            pageId == 4 ? ModbusHandler::actMeasureReadSettings : ModbusHandler::actEmulReadSettings;
        // The last word of the last command: "set H 97 14" gives 14.
        const uchar signal = uchar(channel.last().section(QLatin1Char(' '), -1).toInt());
        SettingsChPrime *prime = ModelControl::instance()->chPrime();
        // The first pass always runs, because a signal that already matches may be left from an
        // earlier row while other registers differ. Up to four more follow if the page's own write
        // has overtaken the commands.
        for (int attempt = 0; attempt == 0 || (attempt < 5 && prime->prSignal->value() != signal);
             ++attempt) {
            for (const QString &c : channel)
                QVERIFY(m_sim.control(c));
            // The spy exists before the request is made, so a read that finishes quickly is not
            // missed.
            TestSupport::QueuedSpy finished(driver, &ModbusHandler::signalActionFinished);
            QVERIFY(TestSupport::waitFor([driver, read] { return driver->requestAction(read); }, 30000));
            QVERIFY(finished.waitForFirst(read, 30000));
            settle();
        }
        // The loop also ends after five failed attempts, so the signal is checked once more here
        // before anything is measured.
        QCOMPARE(int(prime->prSignal->value()), int(signal));
        // The windowing system may apply a resize later than asked, so the size is awaited rather
        // than assumed.
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!ScreenLocker::instance() || !ScreenLocker::instance()->isLocked(), 30000);
        settle();
        QString file = QStringLiteral("%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        // Each run of other characters becomes one underscore: "1024x768 measuring Ni1000,
        // extended" is saved as 1024x768_measuring_Ni1000_extended.png.
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
        // Saved before the checks, so that a failing row leaves its picture too.
        QVERIFY(window->grab().save(QDir(m_pictures).filePath(file)));

        HTableView *table = live->controlTable();
        QWidget *column = table->parentWidget();
        // The part of the column the splitter shows.
        const QRect inView = column->rect().intersected(
            QRect(column->mapFrom(live->splitter(), QPoint(0, 0)), live->splitter()->size()));
        QVERIFY2(!inView.isEmpty(), "the column is not in view");
        const QString widget = cutWidget(column, inView);
        QVERIFY2(widget.isEmpty(), qPrintable(widget));
        const QString cell = cutCell(table);
        QVERIFY2(cell.isEmpty(), qPrintable(cell));
        if (OutputValueSelector *selector = live->outputValueSelector()) {
            const QString cut = cutSelector(selector);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
            // A splitter position stored on a wider screen leaves the selector its buttons too.
            Settings::instance()->txtSpl = size.width();
            live->updateView();
            settle();
            // Reset before the checks, because a failing QVERIFY2 returns at once and the stored
            // position would carry over into the next rows.
            Settings::instance()->txtSpl = 0;
            const QString moved = cutSelector(selector);
            QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("stored position: ") + moved));
            // Measured against the whole column, since the part in view worked out above belongs
            // to the splitter position before the move.
            QVERIFY2(cutWidget(column, column->rect()).isEmpty(), "stored position");
        }
    }
};

// Supplies a main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLiveColumns)
#include "tst_livecolumns.moc"
