// The automatic calibration page without a bench: its log and what ends a
// run, the prompts it answers for the controller, the displays and setting
// fields, and the log saved as PDF, text and HTML.

#include "calibration/DialogCalibAutoMeas.h"
#include "calibration/FlukeHandler.h"
#include "calibration/PendingCalibRecords.h"
#include "calibration/TabCalibAuto.h"
#include "framework/Configurator.h"
#include "framework/DialogParameterEdit.h"
#include "framework/DisplayVrValue.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/PrField.h"
#include "framework/ProtocolDataLists.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"
#include "verification/ModalAnswers.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Gives an empty array for a missing file as well as for an empty one, so callers either check for
// emptiness or compare with the exact content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a PDF as poppler's pdftotext reads it.
// The colour of a log paragraph's text.
QColor blockColour(const QTextBlock &block)
{
    // Looks at the first fragment only, so a paragraph of mixed colours would be judged by its
    // beginning.
    return block.begin().fragment().charFormat().foreground().color();
}

QString pdfText(const QString &path)
{
    QProcess p;
    // The final "-" sends the text to standard output, and the encoding is set because the log is
    // in Cyrillic. The tool has to be found on the search path.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A tool that does not start, runs longer than 30 seconds or reports an error yields an empty
    // string, which makes the caller's search for the log text fail.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives null for a key without a button. The tests click or query the result directly, so the keys
// they pass must exist on the page.
HButton *button(const TabCalibAuto &page, uchar key)
{
    for (HButton *b : page.startButtons())
        if (b->id() == key)
            return b;
    return nullptr;
}

} // namespace

// Each page test makes its own handler and page, the handler first, so that it outlives the page
// that holds its address. Runs are either started by a click or imitated by setRunning() and
// direct calls of the page's slots. The tests share the message list and the serial, which init()
// resets, and one temporary home folder.
class TestCalibPageAuto : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Filled by the handler installed in initTestCase(), so user messages are counted here and
    // open no box that would block the test.
    QStringList m_messages;
    QString m_serial = QStringLiteral("7700042");

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The folders are redirected before the settings objects below are created, so that paths
        // derived from these variables lead into the temporary folder and not into the home of
        // whoever runs the test.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        Timing::setScale(0.01);
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
        GlobalTexts::create();
        ProtocolDataLists::create();
        Settings::create(this);
        Configurator::create(this);
        // The serial is read through the member at each request, so a test changes the calibrator
        // just by assigning m_serial.
        Configurator::instance()->setSerialNumberSource([this] { return m_serial; });
    }
    // The installed handler captures this object and must be gone before the object is.
    void cleanupTestCase() { UserMessage::setHandler(nullptr); }
    void init()
    {
        m_messages.clear();
        // Some tests assign an odd or forbidden serial; without this the next test would inherit
        // it.
        m_serial = QStringLiteral("7700042");
    }

    // Types 0 to 2 carry the time and their colour, 3 is green without time;
    // what a line says is kept as text, markup included.
    void logLines()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("обычная"));
        page.addInfoText(QStringLiteral("ошибка"), 1);
        page.addInfoText(QStringLiteral("итог"), 2);
        page.addInfoText(QStringLiteral("Точка 1 В, ΔА = 0.0001 В"), 3);
        // Type 9 is not among the known types and must look like type 0: with the time and in
        // black.
        page.addInfoText(QStringLiteral("a <b>b</b> & c"), 9);
        const QStringList lines = page.logView()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5);
        // On a line without the time nothing is captured, so the comparison with the expected text
        // fails. The type 3 line is compared whole instead, which shows that it has no time in
        // front.
        const QRegularExpression timed(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: (.*)$"));
        QCOMPARE(timed.match(lines.at(0)).captured(1), QStringLiteral("обычная"));
        QCOMPARE(timed.match(lines.at(1)).captured(1), QStringLiteral("ошибка"));
        QCOMPARE(timed.match(lines.at(2)).captured(1), QStringLiteral("итог"));
        QCOMPARE(lines.at(3), QStringLiteral("Точка 1 В, ΔА = 0.0001 В"));
        QCOMPARE(timed.match(lines.at(4)).captured(1), QStringLiteral("a <b>b</b> & c"));
        // The colours of the paragraphs, in order.
        QTextBlock block = page.logView()->document()->begin();
        QList<QColor> colours;
        for (; block.isValid(); block = block.next())
            colours << blockColour(block);
        // The named colour green is #008000, the code that writeLogFormats() looks for in the
        // saved HTML.
        QCOMPARE(colours, (QList<QColor>{QColor("black"), QColor("red"), QColor("blue"), QColor("green"),
                                         QColor("black")}));
    }

    // The end of a run the page started: one line by kind and result, the
    // buttons back; thermal correction speaks of itself.
    void finishLine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // The kind selects the procedure's name and the result selects the ending and the colour:
        // 0 and 4 are blue, while 2, 3 and 7 are red, each with its own wording.
        QTest::newRow("success")
            << 0 << 8 << 0
            << QStringLiteral("Процедура градуировки воспроизведения напряжения 12 В успешно завершена")
            << QColor("blue");
        QTest::newRow("not completed")
            << 4 << 13 << 2 << QStringLiteral("Процедура градуировки измерения сопротивления не завершена")
            << QColor("red");
        QTest::newRow("stopped") << 0 << 21 << 3
                                 << QStringLiteral("Процедура считывания смещения нуля Fluke прервана")
                                 << QColor("red");
        QTest::newRow("error") << 0 << 3 << 7
                               << QStringLiteral(
                                      "Процедура считывания измерений из Fluke завершена с ошибкой")
                               << QColor("red");
        // The calibration succeeded; its records wait for a held database: done, the waiting named.
        QTest::newRow("records waiting")
            << 0 << 8 << 4
            << QStringLiteral(
                   "Процедура градуировки воспроизведения напряжения 12 В завершена; записи калибровки "
                   "сохранены в файле %1 и будут записаны в базу данных, когда она станет доступна")
                   .arg(QDir::toNativeSeparators(PendingCalibRecords::filePath()))
            << QColor("blue");
        // The mode changes the wording: in mode 2 the line speaks of thermal correction where the
        // cases with modes 0 and 4 speak of calibration or reading.
        QTest::newRow("thermal")
            << 2 << 6 << 0
            << QStringLiteral("Процедура термокоррекции воспроизведения сопротивления успешно завершена")
            << QColor("blue");
    }
    void finishLine()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        // Set on the handler before the finish is reported, as the wording of the closing line
        // depends on it.
        handler.prAutoCalibMode->setValue(uchar(mode));
        // Puts the page into the running state without a click, so the only finish report is the
        // one sent by hand on the next line.
        page.setRunning(true, 3);
        page.onFlukeActionFinish(uchar(kind), uchar(result));
        QVERIFY(!page.isRunning());
        QVERIFY(button(page, 0)->isHidden());
        const QString line = page.logView()->toPlainText();
        // Only the end is compared, because the line begins with the current time.
        QVERIFY2(line.endsWith(QStringLiteral(": ") + text), qPrintable(line));
        QCOMPARE(blockColour(page.logView()->document()->lastBlock()), colour);
    }

    // Reports of the meter's own steps end no run.
    void otherKindsChangeNothing()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.setRunning(true, 3);
        // Kind 3 is left out on purpose: finishLine() shows that it does end a run.
        for (uchar kind : {1, 2, 4, 5})
            page.onFlukeActionFinish(kind, 0);
        QVERIFY(page.isRunning());
        QVERIFY(page.logView()->toPlainText().isEmpty());
    }

    // A start logs its text and the program line; in a thermal mode the
    // words and the caption change.
    void startLines()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("старый журнал"));
        handler.prAutoCalibMode->setValue(1);
        page.onAutoCalibModeChange();
        QTest::mouseClick(button(page, 3), Qt::LeftButton);
        const QStringList lines = page.logView()->toPlainText().split(QLatin1Char('\n'));
        // At least two lines and not exactly two, since the run may already have added its own by
        // the time the log is read.
        QCOMPARE(lines.size() >= 2, true);
        QVERIFY(lines.at(0).endsWith(
            QStringLiteral(": Запуск процедуры термокоррекции воспроизведения напряжения 12 В...")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(": АРМ НАВУ-7700 v1.1.10")));
        QCOMPARE(page.caption(), QStringLiteral("Воспроизведение U12 В термокоррекция"));
        // The page itself is never shown, so isVisible() would be false for its children;
        // isVisibleTo() asks whether they would show together with the page.
        QVERIFY(page.progress()->isVisibleTo(&page));
        // Without a meter the run ends at once; the page is idle again.
        QVERIFY(TestSupport::waitFor([&] { return !page.isRunning(); }, 20000));
        QVERIFY(!page.progress()->isVisibleTo(&page));
    }

    // Displays 1 to 4 while running (none for the meter readings), never 0;
    // values by key, units from the controller.
    void displays()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        // Collects the ids of the displays that would show with the page, so one comparison covers
        // both those that must appear and those that must not.
        auto shown = [&] {
            QList<int> ids;
            for (int id = 0; id < 5; ++id)
                if (page.display(id)->isVisibleTo(&page))
                    ids << id;
            return ids;
        };
        QCOMPARE(shown(), QList<int>{});
        page.setRunning(true, 5);
        QCOMPARE(shown(), (QList<int>{1, 2, 3, 4}));
        // Display 0 takes a value although it is never shown.
        page.onPutDisplayValue(0, 12.5);
        page.onPutDisplayValue(2, 0.25);
        // There is no display 7, so this value must be dropped without harm.
        page.onPutDisplayValue(7, 1.0);
        QCOMPARE(page.display(0)->value(), 12.5);
        QCOMPARE(page.display(2)->value(), 0.25);
        page.onFlukeProgress(40);
        QCOMPARE(page.progress()->value(), 40);
        // A second start with no stop between. Key 32 shows no displays, and the start also wipes
        // what the last run left: 0.25 becomes NaN and the progress goes from 40 back to 0.
        page.setRunning(true, 32);
        QCOMPARE(shown(), QList<int>{});
        QVERIFY(std::isnan(page.display(2)->value()));
        QCOMPARE(page.progress()->value(), 0);
    }

    // Which setting fields show, and the display captions, by mode, reference and link.
    void fieldsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("shown"); // calib check reference connection port address
        QTest::addColumn<QString>("caption1");
        // The reference is 1 here as in the USB case, yet the caption stays that of the meter:
        // outside the thermal modes the reference does not count.
        QTest::newRow("calibration") << 0 << 1 << 1 << QStringLiteral("110000")
                                     << QStringLiteral("Fluke измерение");
        QTest::newRow("thermal, meter")
            << 1 << 0 << 1 << QStringLiteral("001000") << QStringLiteral("Fluke измерение");
        QTest::newRow("thermal, USB")
            << 2 << 1 << 1 << QStringLiteral("001110") << QStringLiteral("Вспомогательный НАВУ измерение");
        QTest::newRow("thermal, Ethernet")
            << 3 << 1 << 0 << QStringLiteral("001101") << QStringLiteral("Вспомогательный НАВУ измерение");
    }
    void fieldsByMode()
    {
        QFETCH(int, mode);
        QFETCH(int, reference);
        QFETCH(int, connection);
        QFETCH(QString, shown);
        QFETCH(QString, caption1);
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.prAutoCalibMode->setValue(uchar(mode));
        handler.prThermoEtalon->setValue(uchar(reference));
        handler.prDeviceNavu7700Mode->setValue(uchar(connection));
        // Called once all three settings are in place, so the fields are worked out from the full
        // combination.
        page.onAutoCalibModeChange();
        const QList<PrField *> fields = page.settingFields();
        // mode, delay, calib, check, reference, connection, port, address
        QString seen;
        // Fields 0 and 1 show in each of these cases and are checked apart. The rest give one
        // digit each, so "001101" means that reference, connection and address show while calib,
        // check and port are hidden.
        for (int i = 2; i < 8; ++i)
            seen += fields.at(i)->isVisibleTo(&page) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(seen, shown);
        QVERIFY(fields.at(0)->isVisibleTo(&page));
        QVERIFY(fields.at(1)->isVisibleTo(&page));
        QCOMPARE(page.display(1)->caption(), caption1);
        QCOMPARE(page.display(0)->caption(), QStringLiteral("НАВУ воспроизведение"));
        // The mode's colour fills its field.
        if (mode == 2)
            QCOMPARE(page.modeEditor()->palette().color(QPalette::Button), QColor(Qt::red).lighter(150));
        // Showing the settings marks none of them changed.
        QVERIFY(!handler.settingsChanged.load());
    }

    // Leaving calibration mode stops a running procedure and disables the page.
    void calibrationModeOff()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.setCalibrationMode(true);
        QVERIFY(page.isEnabled());
        page.setRunning(true, 3);
        // Cleared after the run is set up, so the true found below can come only from leaving
        // calibration mode.
        handler.stopRequested.store(false);
        page.setCalibrationMode(false);
        QVERIFY(handler.stopRequested.load());
        QVERIFY(!page.isEnabled());
    }

    // A run's prompt ("Процесс завершен!") that comes while another box is open (the held database
    // told as the run wrote its records) waits for it: never two boxes open one over the other.
    void messageWaitsForAnOpenBox()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.stopRequested.store(false);
        // The state a worker leaves while it waits for an answer; the page has to lower this flag
        // once the prompt has been dealt with.
        handler.waitingForUser.store(true);
        const QString busy = QStringLiteral("Файл базы данных занят другой программой.");
        QStringList seen;
        int most = 0;
        int busyTicks = 0;
        // Plays the user. Every 10 ms it counts the open message boxes, notes the text of the
        // active one and accepts it when its time has come.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            int open = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                    ++open;
            // Keeps the highest count over all ticks, so even a brief overlap of two boxes leaves
            // a 2 here and fails the last check.
            most = qMax(most, open);
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The same box is met on many ticks, so its text is noted only when it differs from
            // the last one.
            if (seen.isEmpty() || seen.last() != box->text())
                seen << box->text();
            // The user reads the first box a while; the prompt comes meanwhile.
            if (box->text() != busy || ++busyTicks > 30)
                box->accept();
        });
        poll.start();
        // Both boxes are opened from timers because a modal box blocks its caller. The first one
        // runs its own event loop, in which the prompt's timer fires at 50 ms, while the poll
        // keeps that box open for about 30 ticks, some 300 ms.
        QTimer::singleShot(0, this, [&] { showMessage(busy); });
        QTimer::singleShot(50, this, [&] { page.onMessage(QStringLiteral("Процесс завершен!")); });
        QTRY_VERIFY_WITH_TIMEOUT(!handler.waitingForUser.load(), 30000);
        QCOMPARE(seen, QStringList({busy, QStringLiteral("Процесс завершен!")}));
        QCOMPARE(most, 1);
    }

    // Every prompt lets the waiting worker go on; only "Продолжить",
    // "Далее" and an accepted dialog keep the procedure running.
    void prompts_data()
    {
        // The number the controller passes for a custom action; -1 is used here for a plain
        // message, which goes through onMessage().
        QTest::addColumn<int>("code");
        // A button caption, "escape", "escape first" (then "Далее"), "accept" or "reject".
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stops");
        QTest::newRow("offset warning, go on") << 4 << QStringLiteral("Продолжить") << false;
        QTest::newRow("offset warning, stop") << 4 << QStringLiteral("Прервать") << true;
        QTest::newRow("offset warning, escape") << 4 << QStringLiteral("escape") << true;
        QTest::newRow("resistor accepted") << 0 << QStringLiteral("accept") << false;
        QTest::newRow("resistor refused") << 0 << QStringLiteral("reject") << true;
        QTest::newRow("voltage dialog selected") << 1 << QStringLiteral("Выбрать") << false;
        QTest::newRow("voltage dialog escape") << 1 << QStringLiteral("escape") << true;
        QTest::newRow("resistance dialog cancelled") << 2 << QStringLiteral("Отмена") << true;
        QTest::newRow("current dialog selected") << 3 << QStringLiteral("Выбрать") << false;
        // Nothing is shown for an unknown code, but the worker must still be released, otherwise
        // it would wait for an answer that nobody can give.
        QTest::newRow("unknown code") << 9 << QString() << false;
        QTest::newRow("message") << -1 << QStringLiteral("Далее") << false;
        // Esc confirms nothing: the prompt stays until "Далее".
        QTest::newRow("message, escape first") << -1 << QStringLiteral("escape first") << false;
    }
    void prompts()
    {
        QFETCH(int, code);
        QFETCH(QString, answer);
        QFETCH(bool, stops);
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.stopRequested.store(false);
        handler.waitingForUser.store(true);
        QString kind;
        // Runs while the call further down is blocked in the dialog's own event loop, so what it
        // does to the widget is what a user would do.
        ModalAnswers answers({[&](QWidget *w) {
            // Taken before the widget is closed; the class is compared only after the call has
            // returned.
            kind = QString::fromLatin1(w->metaObject()->className());
            if (answer == QLatin1String("escape first")) {
                QTest::keyClick(w, Qt::Key_Escape);
                QCloseEvent close; // as the window system asks it
                QCoreApplication::sendEvent(w->windowHandle(), &close);
                QVERIFY(w->isVisible());
                // If the flag fell here the worker would go on although nobody had confirmed the
                // message.
                QVERIFY(handler.waitingForUser.load());
                // Rewriting the answer lets the same pass fall through to the button search below,
                // which then presses "Далее".
                answer = QStringLiteral("Далее");
            }
            if (answer == QLatin1String("escape")) {
                QTest::keyClick(w, Qt::Key_Escape);
                return;
            }
            auto *dialog = qobject_cast<QDialog *>(w);
            if (answer == QLatin1String("accept") && dialog) {
                dialog->accept();
                return;
            }
            if (answer == QLatin1String("reject") && dialog) {
                dialog->reject();
                return;
            }
            // Buttons are matched by their full caption, so a changed caption presses nothing.
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text() == answer) {
                    b->click();
                    return;
                }
        }});
        if (code < 0)
            page.onMessage(QStringLiteral("Подключите меру"));
        else
            page.onHandleCustomAction(uchar(code));
        // Holds for accepted, refused, escaped and unknown prompts alike; only the stop flag tells
        // them apart.
        QCOMPARE(handler.waitingForUser.load(), false);
        QCOMPARE(handler.stopRequested.load(), stops);
        if (code == 9) {
            // The queued answer was never used, which shows that no dialog came up.
            QVERIFY(answers.done() == false); // nothing was shown
            return;
        }
        QVERIFY(answers.done());
        // Tells the exact class and not just a base. The plain message is an HMessageBox, which
        // holds out against Esc, while the offset warning is an ordinary QMessageBox, where Esc
        // counts as a refusal.
        static const QMap<int, QString> classes{
            {-1, QStringLiteral("HMessageBox")},          {0, QStringLiteral("DialogParameterEdit")},
            {1, QStringLiteral("DialogCalibAutoMeasMv")}, {2, QStringLiteral("DialogCalibAutoMeasR")},
            {3, QStringLiteral("DialogCalibAutoMeasMa")}, {4, QStringLiteral("QMessageBox")}};
        QCOMPARE(kind, classes.value(code));
    }

    // The log in each format, read back by independent readers.
    void writeLogFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("format");
        QTest::newRow("pdf") << QStringLiteral("журнал.pdf") << QStringLiteral("журнал.pdf")
                             << QStringLiteral("pdf");
        // A foreign ending is kept and ".pdf" is added after it. The next case shows that known
        // endings are recognised in capitals too and that the name stays as typed.
        QTest::newRow("other ending")
            << QStringLiteral("журнал.doc") << QStringLiteral("журнал.doc.pdf") << QStringLiteral("pdf");
        QTest::newRow("text, capitals")
            << QStringLiteral("журнал.TXT") << QStringLiteral("журнал.TXT") << QStringLiteral("txt");
        QTest::newRow("html") << QStringLiteral("журнал.html") << QStringLiteral("журнал.html")
                              << QStringLiteral("html");
    }
    void writeLogFormats()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QString, format);
        QTemporaryDir dir;
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("Запуск процедуры градуировки воспроизведения тока..."));
        page.addInfoText(QStringLiteral("Точка 25 мА,  ΔА = 0.00012 мА  НАВУ соответствует классу A"), 3);
        QVERIFY(page.writeLog(dir.filePath(name)));
        const QString path = dir.filePath(written);
        const QByteArray bytes = readFile(path);
        QVERIFY(!bytes.isEmpty());
        QString text;
        if (format == QLatin1String("pdf")) {
            // The signature shows that the file is a real PDF; whether the Cyrillic text can be
            // read is left to the external tool.
            QVERIFY(bytes.startsWith("%PDF-"));
            text = pdfText(path);
        } else if (format == QLatin1String("html")) {
            QVERIFY(bytes.contains("<html"));
            // Green may be written by its number or by its name, so either spelling is accepted.
            QVERIFY(bytes.contains("color:#008000") || bytes.contains("color:green"));
            // The markup is read back through a document, so entities and tags do not disturb the
            // search for the log text.
            QTextDocument doc;
            doc.setHtml(QString::fromUtf8(bytes));
            text = doc.toPlainText();
        } else {
            text = QString::fromUtf8(bytes);
            // The text format is the log as shown, without additions, so it is compared in full;
            // the other formats are only searched for one ordinary line and one result line.
            QCOMPARE(text, page.logView()->toPlainText());
        }
        QVERIFY2(text.contains(QStringLiteral("Запуск процедуры градуировки воспроизведения тока...")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("НАВУ соответствует классу A")), qPrintable(text));
    }

    // A file that cannot be written is a failure in every format, with the system's reason.
    void writeLogFails()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("строка"));
        for (const QString &name :
             {QStringLiteral("a.pdf"), QStringLiteral("a.txt"), QStringLiteral("a.html")}) {
            QString error;
            // The folder does not exist, so opening the file fails for each ending. The error
            // string is new in each pass, so a text left by one format cannot pass for that of the
            // next.
            QVERIFY(!page.writeLog(QStringLiteral("/nonexistent/folder/") + name, &error));
            QVERIFY2(!error.isEmpty(), qPrintable(name));
        }
    }

    // A save that fails half-way (the disk full) leaves the file saved before as it was, and
    // nothing beside it.
    void failedLogSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << QStringLiteral("журнал.pdf");
        QTest::newRow("text") << QStringLiteral("журнал.txt");
        QTest::newRow("html") << QStringLiteral("журнал.html");
    }
    void failedLogSaveKeepsOldFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray oldBytes("the log saved before");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(oldBytes), qint64(oldBytes.size()));
        }
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        // Two hundred lines make the log far larger than the limit set below, in the plain text as
        // well as in the other formats.
        for (int i = 0; i < 200; ++i)
            page.addInfoText(
                QStringLiteral("Точка %1 мА,  ΔА = 0.00012 мА  НАВУ соответствует классу A").arg(i), 3);
        // Files may grow to 1024 bytes only: the old one fits, the new one does not.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with EFBIG, which is the case under test.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, so the process may raise
        // the soft limit again afterwards.
        rlimit small = saved;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool written = page.writeLog(path, &error);
        // Limit and signal are restored before any check, because a failed check leaves the
        // function at once and the rest of the run would go on with files of at most 1024 bytes.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        // The system's reason (EFBIG, "File too large"), not a bare "could not", in the user's words.
        QCOMPARE(QString::fromLocal8Bit(std::strerror(EFBIG)), QStringLiteral("File too large"));
        QCOMPARE(error, QStringLiteral("файл слишком велик"));
        QCOMPARE(readFile(path), oldBytes);
        // Hidden files are listed too, so a temporary file left by the broken save would be
        // noticed under a dotted name as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The user is told the file and the reason, not only that the save failed.
    void failedLogSaveSaysWhy()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("строка"));
        page.addInfoText(QStringLiteral("строка"));
        const QString folder = Configurator::instance()->calibrationFolder();
        QVERIFY(QDir().mkpath(folder));
        // A file where the chosen file's folder should be.
        QFile blocker(folder + QStringLiteral("занято"));
        // An ordinary file now bears the name that the chosen path uses as a folder, so nothing
        // can be created beneath it.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString chosen = blocker.fileName() + QStringLiteral("/итог.txt");
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            dialog->selectFile(chosen);
            // QFileDialog declares accept() as protected; through the QDialog pointer it can be
            // called.
            static_cast<QDialog *>(dialog)->accept();
        }});
        bool reasonShown = false;
        QVERIFY(!page.saveLog(&reasonShown));
        QVERIFY(answers.done());
        // Tells the caller that the user has already seen the reason; the single message counted
        // next shows that it was told once.
        QVERIFY(reasonShown);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Ошибка сохранения файла!"));
        // The title has 24 characters, the line break one and the colon with its space two, 27
        // beside the path. More than 30 therefore asks for a reason of at least four characters.
        QVERIFY2(m_messages.first().section(QLatin1Char('\n'), 1).startsWith(chosen + QStringLiteral(": ")) &&
                     m_messages.first().size() > chosen.size() + 30,
                 qPrintable(m_messages.first()));
        // The calibrator's folder is shared with later tests, so the blocking file is taken away
        // again.
        QFile::remove(blocker.fileName());
    }

    // Saving through the dialog: an empty log is only reported; the default
    // name lies in the calibrator's folder; a cancelled dialog is no failure.
    void saveLogThroughDialog()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        // An empty log counts as success: there is nothing to save, no dialog opens and one
        // message says so.
        QVERIFY(page.saveLog());
        QCOMPARE(m_messages, QStringList{QStringLiteral("Список результатов пуст!")});

        handler.prAutoCalibMode->setValue(0);
        // A real run fills the log and also decides the name offered below, "Воспроизведение U1000
        // мВ".
        QTest::mouseClick(button(page, 2), Qt::LeftButton);
        QVERIFY(TestSupport::waitFor([&] { return !page.isRunning(); }, 20000));
        const QString folder =
            Configurator::instance()->configFolder() + QStringLiteral("Calibration/7700042/");
        QString offered;
        // The answers are used in order: the first save is cancelled after the offered name is
        // noted, the second picks a text file.
        ModalAnswers answers({[&](QWidget *w) {
                                  auto *dialog = qobject_cast<QFileDialog *>(w);
                                  QVERIFY(dialog);
                                  offered = dialog->selectedFiles().value(0);
                                  dialog->reject();
                              },
                              [&](QWidget *w) {
                                  auto *dialog = qobject_cast<QFileDialog *>(w);
                                  QVERIFY(dialog);
                                  dialog->selectFile(folder + QStringLiteral("итог.txt"));
                                  static_cast<QDialog *>(dialog)->accept();
                              }});
        // True although nothing was written, since cancelling is the user's choice and not an
        // error.
        QVERIFY(page.saveLog());
        QCOMPARE(offered, folder + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) +
                              QStringLiteral(" Воспроизведение U1000 мВ.pdf"));
        // The folder is there after a cancelled save already, so the dialog had a place to start
        // in.
        QVERIFY(QDir(folder).exists());
        QVERIFY(page.saveLog());
        QVERIFY(answers.done());
        QCOMPARE(QString::fromUtf8(readFile(folder + QStringLiteral("итог.txt"))),
                 page.logView()->toPlainText());
    }

    // The calibrator's serial names one folder inside "Calibration/", never a way out.
    void calibrationFolder_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("folder"); // empty: refused
        QTest::newRow("plain") << QStringLiteral("0042") << QStringLiteral("0042");
        // A separator is written as %2f, which keeps the serial a single folder name. In the next
        // case "../../x" turns into "..%2f..%2fx", where the dots no longer climb.
        QTest::newRow("slash") << QStringLiteral("77/42") << QStringLiteral("77%2f42");
        QTest::newRow("parent path") << QStringLiteral("../../x") << QStringLiteral("..%2f..%2fx");
        // Escaping cannot help an empty serial, "." or "..": they name the "Calibration" folder
        // itself or its parent, so they are refused.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    }
    void calibrationFolder()
    {
        QFETCH(QString, serial);
        QFETCH(QString, folder);
        m_serial = serial;
        Configurator *c = Configurator::instance();
        const QString got = c->calibrationFolder();
        if (folder.isEmpty()) {
            // The refusal is an empty path plus one message, so callers have to test for emptiness
            // before they append a file name.
            QVERIFY(got.isEmpty());
            QCOMPARE(m_messages.size(), 1);
            return;
        }
        // The trailing slash is part of the result: callers append the file name directly.
        QCOMPARE(got, c->configFolder() + QStringLiteral("Calibration/") + folder + QLatin1Char('/'));
        // Cleaning the path resolves any "." or "..", so equality here shows that the folder lies
        // directly inside "Calibration".
        QCOMPARE(QDir::cleanPath(got), QDir::cleanPath(c->configFolder() + QStringLiteral("Calibration/")) +
                                           QLatin1Char('/') + folder);
        QVERIFY(m_messages.isEmpty());
    }

    // A refused folder saves nothing and says so.
    void saveLogWithoutSerial()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.addInfoText(QStringLiteral("строка"));
        page.addInfoText(QStringLiteral("строка"));
        // Changed after the page was built, which works because the serial is asked for at the
        // time of saving.
        m_serial = QStringLiteral("..");
        QVERIFY(!page.saveLog());
        // One message in all: the refusal of the folder is reported once and saveLog() adds no
        // second one.
        QCOMPARE(m_messages.size(), 1);
    }
};

QTEST_MAIN(TestCalibPageAuto)
#include "tst_calib_page_auto.moc"
