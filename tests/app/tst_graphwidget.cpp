// The trend graph widget: its tools, its table and the export of its samples.

#include <sys/resource.h>

#include <csignal>

#include "app/GraphData.h"
#include "app/GraphPlot.h"
#include "app/GraphWidget.h"
#include "framework/GlobalTexts.h"
#include "framework/IconSet.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {
// Stands for a gap in a pen's samples. NaN is unequal even to itself, so the tests check gaps by
// their "-" text, not by comparing values.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Samples of several pens, row by row; a missing entry means the pen got no sample.
void addRows(GraphWidget &w, const QList<QVector<float>> &rows)
{
    // The values of a row go in before its time, so appendTime closes the row. A row shorter than
    // the list of pens leaves the remaining pens without any appendY call for that time, which
    // differs from appending NaN. The times come from the widget's own clock; tests that need
    // known times call appendX instead.
    GraphData *d = w.graphData();
    for (const QVector<float> &row : rows) {
        for (int p = 0; p < row.size(); ++p)
            d->appendY(p, row.at(p));
        d->appendTime();
    }
}

// Reads a ";"-separated file back with Python's csv module; the header and
// rows as lists of texts, or an error text. Every line must end with CR LF.
QJsonArray readWithPython(const QString &path, QString *error)
{
    // Splitting at CR LF leaves an empty last piece only if the file ends with CR LF, and a lone
    // CR or LF stays visible inside a piece. sys.exit with a text prints it to the error output
    // and returns 1, which the caller turns into the error text. The csv module gets the file with
    // newline='' so that it sees the line ends untranslated.
    static const char *const script = R"(
import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
lines = raw.split(b'\r\n')
if lines[-1] != b'' or any(b'\n' in l or b'\r' in l for l in lines):
    sys.exit('line ends are not CR LF')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f, delimiter=';'))))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    // The csv reader yields each field as text, so numbers arrive here as strings such as
    // "2.50000000". Output that is not valid JSON gives an empty array.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Brings the expected rows into the shape readWithPython returns, an array of arrays of strings,
// so that one QCOMPARE checks the header, the row count and every field.
QJsonArray jsonRows(const QList<QStringList> &rows)
{
    QJsonArray out;
    for (const QStringList &r : rows)
        out.append(QJsonArray::fromStringList(r));
    return out;
}

// Answers the next file dialog once it is open.
void whenDialogOpens(QObject *context, const std::function<void(QFileDialog *)> &answer)
{
    // Must be called before the click that opens the dialog: the tests check the result as soon as
    // mouseClick returns, so the answer has to come from the event loop that runs while the dialog
    // is open. The timer polls every 10 ms until the active modal widget is a file dialog.
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    // The timer and the answer are captured by copy because this function has returned long before
    // the lambda runs. With context as the receiver, the connection ends if that object is
    // destroyed first.
    QObject::connect(timer, &QTimer::timeout, context, [timer, answer] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before answering, so that a nested event loop inside the answer can't
            // trigger it a second time.
            timer->stop();
            // The timer is still emitting its signal here, and its connection owns this lambda
            // with the captured answer. Deleting it at once would destroy the answer before the
            // call below.
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}
} // namespace

// Each test builds its own widget, appends samples straight to its GraphData, calls refresh where
// the view must catch up, and then clicks tools by their id. The ids used are 0 and 1 for zoom, 2
// for the default zoom, 3 and 4 for panning, 5 for saving, 6 for clearing and 7 for the table.
// What the widget tells the user is collected in m_messages, the only state the tests share, and
// init empties it before each test and each data row.
class TestGraphWidget : public QObject {
    Q_OBJECT

    QStringList m_messages;

    // The caller owns the widget; the tests hold it in a QScopedPointer. Pen ids follow the order
    // of the names, from 0. The hue grows by 70 per pen and has to stay below 360, which allows
    // six names. The layout test relies on the size of 700 by 400.
    static GraphWidget *makeWidget(QStringList names)
    {
        auto *w = new GraphWidget(3, 0, nullptr);
        for (int i = 0; i < names.size(); ++i)
            w->addPen(i, names.at(i), QPen(QColor::fromHsv(i * 70, 255, 200), 2));
        w->resize(700, 400);
        return w;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        GlobalTexts::create();
        StyleSet::create();
        // NAVU_BIN_DIR has to be a string literal from the build, since it is joined with
        // "/images/" at compile time.
        IconSet::instance()->load(QStringLiteral(NAVU_BIN_DIR "/images/"));
        // The handler stays installed for the whole run, so a message ends up in the list where a
        // test can compare it.
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    }

    void init() { m_messages.clear(); }

    void exportReadBack()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1", "Канал 2", "Канал 3"}));
        // An unchecked pen is not exported: its values 7 to 10 must not show up in the file.
        w->graphData()->pens.at(2)->checked = false;
        // The second row is a gap for both exported pens while the unchecked one has a sample, and
        // it must still be written. The last row gives the second pen nothing at all, which must
        // read "-" just like NaN. The values are exact in binary, so their eight decimals are
        // exact too.
        addRows(*w, {{1, 2.5f, 7}, {NaN, NaN, 8}, {NaN, 3, 9}, {-0.125f, NaN, 10}, {4}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trend.csv"));
        QVERIFY(w->exportToFile(path));
        QVERIFY(m_messages.isEmpty());

        QString error;
        const QJsonArray rows = readWithPython(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Every sample is a row, the gap where every exported pen is
        // missing too; a pen without a value there keeps its column with "-".
        QCOMPARE(rows, jsonRows({{"Канал 1", "Канал 2"},
                                 {"1.00000000", "2.50000000"},
                                 {"-", "-"},
                                 {"-", "3.00000000"},
                                 {"-0.12500000", "-"},
                                 {"4.00000000", "-"}}));
    }

    void exportFailures_data()
    {
        QTest::addColumn<QString>("target"); // relative to a temporary folder
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("diskBytes"); // what the disk takes of one file, 0 = all
        QTest::addColumn<QString>("message");

        QTest::newRow("folder missing") << "missing/trend.csv" << false << 0 << "Ошибка открытия файла!";
        // old.csv is an ordinary file, so no file can be created below it.
        QTest::newRow("parent is a file") << "old.csv/trend.csv" << false << 0 << "Ошибка открытия файла!";
        QTest::newRow("data locked") << "old.csv" << true << 0 << "Ошибка записи!";
        // The whole export would take 38 bytes: 14 for the header, whose five Cyrillic letters
        // need two bytes each in UTF-8, and 12 for each of the two rows. A limit of 16 lets the
        // header through and cuts the first row.
        QTest::newRow("disk full") << "old.csv" << false << 16 << "Ошибка записи!";
    }

    // A failed export says so and leaves no partial file; an older file stays as it was.
    void exportFailures()
    {
        QFETCH(QString, target);
        QFETCH(bool, locked);
        QFETCH(int, diskBytes);
        QFETCH(QString, message);

        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1"}));
        addRows(*w, {{1}, {2}});
        QTemporaryDir dir;
        QFile old(dir.filePath(QStringLiteral("old.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\r\n");
        old.close();

        if (locked)
            w->lock();
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a write passes the file size limit.
        // Ignored, it lets the write fail with an error that the export can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (diskBytes > 0) {
            rlimit small = saved;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without special rights.
            small.rlim_cur = rlim_t(diskBytes);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const bool exported = w->exportToFile(dir.filePath(target));
        // The limit and the signal handler are put back before the result is checked, because a
        // failed QVERIFY returns from the test at once and later tests would run with the small
        // limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!exported);
        if (locked)
            w->unlock();
        // Exactly one message is expected, so a failure reported twice fails as well.
        QCOMPARE(m_messages, QStringList{message});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("kept\r\n"));
        // Listing folders too shows that the missing folder was not created, and that no temporary
        // file is left beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"old.csv"});
    }

    // A device that takes no bytes fails the export.
    void shortWrite()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1"}));
        addRows(*w, {{1}});
        // On Linux each write to this device fails as if the disk were full. Unbuffered, the error
        // shows at the write itself and not at a later flush.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(!w->writeExport(&full));
        // The lock was given back.
        QVERIFY(w->graphData()->mutex->tryLock());
        w->graphData()->mutex->unlock();
    }

    void saveButton()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1"}));
        addRows(*w, {{1.5f}});
        w->show();
        QTemporaryDir dir;

        // Cancelled: nothing written, nothing said.
        whenDialogOpens(this, [](QFileDialog *d) { d->reject(); });
        QTest::mouseClick(w->controlButton(5), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());

        QString caption;
        QStringList filters;
        // Capturing the locals by reference works because the dialog is answered before mouseClick
        // returns.
        whenDialogOpens(this, [&](QFileDialog *d) {
            caption = d->windowTitle();
            filters = d->nameFilters();
            // The name is given without a suffix; the file is expected as trend.csv below.
            d->selectFile(dir.filePath(QStringLiteral("trend")));
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(d)->accept();
        });
        QTest::mouseClick(w->controlButton(5), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("Сохранение файла..."));
        QCOMPARE(filters, (QStringList{"Файл CSV (*.csv)", "Текстовый файл (*.txt)"}));
        QVERIFY(m_messages.isEmpty());
        QFile file(dir.filePath(QStringLiteral("trend.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Канал 1\r\n1.50000000\r\n"));
    }

    void zoomAndPanTools_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("spanFactor");
        // For a span of 9000, zooming in must give 8100 around the same centre, and panning left
        // must keep 9000 and move the centre down by 900.
        QTest::addColumn<double>("shift"); // of the window's centre, in spans

        QTest::newRow("zoom in") << 0 << 0.9 << 0.0;
        QTest::newRow("zoom out") << 1 << 1.1 << 0.0;
        QTest::newRow("pan left") << 3 << 1.0 << -0.1;
        QTest::newRow("pan right") << 4 << 1.0 << 0.1;
    }

    void zoomAndPanTools()
    {
        QFETCH(int, id);
        QFETCH(double, spanFactor);
        QFETCH(double, shift);

        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1"}));
        w->show();
        GraphData *d = w->graphData();
        for (int i = 0; i < 10; ++i) {
            d->appendY(0, i);
            // Fixed times make the automatic range independent of how fast the test runs.
            d->appendX(i * 1000.0f);
        }
        w->refresh();
        // Taken before the click, as the expected values are relative to the automatic range.
        const double span = d->xSpan;
        const double centre = (d->xMin + d->xMax) / 2.0;
        QTest::mouseClick(w->controlButton(id), Qt::LeftButton);
        QVERIFY(d->manualRange);
        QVERIFY(std::fabs(d->xSpan - span * spanFactor) < 1e-3 * span);
        QVERIFY(std::fabs((d->xMin + d->xMax) / 2.0 - (centre + shift * span)) < 1e-3 * span);

        // The default zoom gives the automatic range back.
        QTest::mouseClick(w->controlButton(2), Qt::LeftButton);
        QVERIFY(!d->manualRange);
        QCOMPARE(d->xMin, 0.0f);
        QCOMPARE(d->xSpan, float(span));

        // With the data lock held elsewhere a tool does nothing.
        w->lock();
        QTest::mouseClick(w->controlButton(id), Qt::LeftButton);
        w->unlock();
        QVERIFY(!d->manualRange);
    }

    void clearTool()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1", "Канал 2"}));
        addRows(*w, {{1, 2}, {3, 4}});
        w->refresh();
        QCOMPARE(w->tableView()->model()->rowCount(), 2);
        QTest::mouseClick(w->controlButton(6), Qt::LeftButton);
        GraphData *d = w->graphData();
        // The time axis and the buffers of all pens must be emptied together, since a table row
        // pairs one time with a value of each pen.
        QCOMPARE(d->sharedX->count, 0);
        QCOMPARE(d->pens.at(0)->yBuffer->count, 0);
        QCOMPARE(d->pens.at(1)->yBuffer->count, 0);
        QCOMPARE(w->tableView()->model()->rowCount(), 0);
        // The time axis starts again.
        addRows(*w, {{5, 6}});
        QVERIFY(d->sharedX->value(0) < 1000);
    }

    void table()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1", "Канал 2"}));
        w->show();
        GraphData *d = w->graphData();
        for (int i = 0; i < 3; ++i) {
            // The first pen gets 0, a gap and 1; the times are 0, 61000 and 122000 ms, shown as
            // 00:00:00, 00:01:01 and 00:02:02.
            d->appendY(0, i == 1 ? NaN : 0.5f * i);
            d->appendY(1, 10.0f + i);
            d->appendX(61000.0f * i);
        }
        w->refresh();
        const QAbstractItemModel *m = w->tableView()->model();
        QCOMPARE(m->rowCount(), 3);
        // Column 0 is the time, so pen p is found in column p + 1.
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Канал 2"));
        QCOMPARE(m->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("00:01:01"));
        QCOMPARE(m->index(2, 0).data(Qt::EditRole).toString(), QStringLiteral("00:02:02"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("-"));
        QCOMPARE(m->index(2, 1).data().toDouble(), 1.0);
        QVERIFY(!m->index(2, 1).data(Qt::ToolTipRole).isValid());

        // The table tool swaps the plot for the table; unchecked pens have no column.
        QAbstractButton *button = w->controlButton(7);
        QVERIFY(button->isCheckable());
        w->hidePen(0);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(w->isTableShown());
        QVERIFY(button->isChecked());
        QVERIFY(w->tableView()->isVisible());
        QVERIFY(!w->graphPlot()->isVisible());
        QVERIFY(w->tableView()->isColumnHidden(1));
        QVERIFY(!w->tableView()->isColumnHidden(2));
        w->showPen(0);
        w->updateColumns();
        QVERIFY(!w->tableView()->isColumnHidden(1));

        // A table scrolled to its end follows new rows.
        for (int i = 0; i < 200; ++i) {
            d->appendY(0, i);
            d->appendY(1, i);
            d->appendX(1000.0f * (i + 3));
        }
        w->refresh();
        QScrollBar *bar = w->tableView()->verticalScrollBar();
        w->tableView()->scrollToBottom();
        // The view may lay out its rows later, so the comparison is retried until the bar settles.
        // Below, one more row raises the maximum, and the bar has to move with it.
        QTRY_COMPARE(bar->value(), bar->maximum());
        d->appendY(0, 1);
        d->appendY(1, 1);
        d->appendX(500000);
        w->refresh();
        QTRY_COMPARE(bar->value(), bar->maximum());

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!w->isTableShown());
        QVERIFY(!button->isChecked());
        QVERIFY(w->graphPlot()->isVisible());
    }

    // A new sample re-reads the table; while the plot is shown, the hidden table's columns are
    // not fitted to the samples (every cell measured at every sample: seconds of the window's
    // thread on a busy machine). Shown, they fit their texts.
    void hiddenTableMeasuresNothing()
    {
        struct CountingDelegate : QStyledItemDelegate {
            using QStyledItemDelegate::QStyledItemDelegate;
            // Mutable because sizeHint is const. Fitting a column to its contents asks the
            // delegate for the size of its cells, so this counts the measuring.
            mutable int measured = 0;
            QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
            {
                ++measured;
                return QStyledItemDelegate::sizeHint(option, index);
            }
        };
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1", "Канал 2", "Канал 3"}));
        // The view doesn't take ownership of a delegate, so the widget is its parent and deletes
        // it.
        auto *delegate = new CountingDelegate(w.data());
        w->tableView()->setItemDelegate(delegate);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        GraphData *d = w->graphData();
        for (int i = 0; i < 50; ++i) {
            for (int p = 0; p < 3; ++p)
                d->appendY(p, 1000.0f * p + 0.125f * i);
            d->appendX(1000.0f * i);
            w->refresh();
            // Lets work that was put off until the event loop run now, so that it would be counted
            // too.
            QCoreApplication::processEvents();
        }
        QCOMPARE(delegate->measured, 0);

        QTest::mouseClick(w->controlButton(7), Qt::LeftButton);
        QVERIFY(w->isTableShown());
        QTRY_VERIFY(delegate->measured > 0);
        QTableView *table = w->tableView();
        const QFontMetrics metrics(table->font());
        for (int column = 0; column < 3; ++column) {
            // The last row has the longest texts: 00:00:49, 6.125 and 1006.125. The width must
            // exceed the bare text, as a cell also has margins.
            const QString text = table->model()->index(49, column).data().toString();
            QVERIFY2(table->columnWidth(column) > metrics.horizontalAdvance(text),
                     qPrintable(QStringLiteral("column %1 of %2 px for \"%3\"")
                                    .arg(column)
                                    .arg(table->columnWidth(column))
                                    .arg(text)));
        }
    }

    // The tool panel sits at the right; the plot takes the rest.
    void layout()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1"}));
        w->show();
        // The panel takes 60 of the 700 pixels that makeWidget sets, which leaves 640 for the
        // plot.
        QCOMPARE(w->graphPlot()->geometry(), QRect(0, 0, 640, 400));
        QAbstractButton *first = w->controlButton(0);
        QAbstractButton *last = w->controlButton(7);
        QVERIFY(first->parentWidget()->geometry() == QRect(640, 0, 60, 400));
        QVERIFY(first->y() < last->y());
    }

    // Four channels, one with a gap: looked at by eye in /tmp/graph_widget.png
    // and, as a table, in /tmp/graph_table.png.
    void screenshot()
    {
        QScopedPointer<GraphWidget> w(makeWidget({"Канал 1", "Канал 2", "Температура", "1-Wire 1"}));
        GraphData *d = w->graphData();
        // 15000 samples 40 ms apart cover ten minutes. The second pen jumps between 8 and 16 every
        // 1500 samples, that is every minute, and the fourth has its gap between about 240 and 320
        // seconds.
        for (int i = 0; i < 15000; ++i) {
            const float t = i * 0.01f;
            d->appendY(0, 12 + 6 * std::sin(t));
            d->appendY(1, (i / 1500) % 2 ? 16.0f : 8.0f);
            d->appendY(2, 3 + 0.2f * std::sin(t * 17));
            d->appendY(3, i > 6000 && i < 8000 ? NaN : 20 - t * 0.1f);
            d->appendX(i * 40.0f);
        }
        w->resize(900, 450);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        w->refresh();
        // The test itself checks only that both pictures could be saved.
        QVERIFY(w->grab().save(QStringLiteral("/tmp/graph_widget.png")));
        w->setTableShown(true);
        w->refresh();
        QVERIFY(w->grab().save(QStringLiteral("/tmp/graph_table.png")));
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots in the
// order of their declaration.
QTEST_MAIN(TestGraphWidget)
#include "tst_graphwidget.moc"
