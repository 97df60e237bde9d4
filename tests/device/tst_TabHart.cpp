// Page "HART" against the calibrator simulator, with the HART bridge running a
// stand-in configurator program.

#include "ConfiguratorStandIn.h"
#include "PageRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "device/TabHart.h"
#include "framework/HButton.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/UserMessage.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// Clicks through the HART page while a simulator plays the calibrator and a small program plays
// the configurator. One connection is made at the start and serves all tests. The start button
// asks for HART mode, the page turns active after a status read confirms it, and the same button
// stops it again. Log lines, log clearings and message boxes are caught in members, so a test
// empties the lists or notes the count, acts, and then compares. Tests that start HART mode find
// the page inactive and have to leave it so.
class TestTabHart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void logsFramesByDirection_data();
    void logsFramesByDirection();
    void clearButtonEmptiesLog();
    void startAndStopFollowStatusRead();
    void refusedHartModeLeavesPageInactive();
    void portHeldByAnotherProgramEndsTheStart();
    void failedStatusReadEndsActiveLook();
    void configuratorsLeavingIsTold_data();
    void configuratorsLeavingIsTold();

private:
    void click(HButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Held by pointer so that cleanupTestCase() can destroy it at a chosen moment, before the
    // simulator is stopped.
    std::unique_ptr<PageRig> m_rig;
    SimRig m_sim;
    // Holds the programs and their output files; the folder is removed together with this object.
    QTemporaryDir m_dir;
    HartResender *m_bridge = nullptr;
    TabHart *m_page = nullptr;
    QTextEdit *m_log = nullptr;
    // Kind and text of each line the page asked to log, in order of arrival.
    QList<QPair<int, QString>> m_lines;
    QStringList m_boxes;
    // Grows through the whole class, so a test compares it with a value taken before the click.
    int m_clears = 0;
};

void TestTabHart::initTestCase()
{
    Timing::setScale(0.2);
    m_rig.reset(new PageRig);
    QVERIFY(useConfiguratorStandIn(m_dir));
    // Free ports keep the test apart from a configurator or another test on the same machine. They
    // are set before the bridge is created, and the defaults come back in cleanupTestCase().
    ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());

    const quint16 port = PageRig::startSimulator(m_sim, {QStringLiteral("--mode"), QStringLiteral("5")});
    QVERIFY(port != 0);
    m_rig->useSimulator(port);
    PageRig::driver()->start();
    m_bridge = HartResender::create(nullptr);
    QVERIFY(m_bridge);

    // Message texts go to m_boxes from here on, so no box opens and blocks the run.
    UserMessage::setHandler([this](const QString &text) { m_boxes << text; });
    m_log = new QTextEdit;
    m_page = new TabHart(m_log, nullptr);
    connect(m_page, &TabHart::signalLogAppend, this,
            [this](int kind, const QString &text) { m_lines.append(qMakePair(kind, text)); });
    connect(m_page, &TabHart::signalLogClear, this, [this] { ++m_clears; });
    m_page->resize(800, 400);
    m_page->show();
    // The tests send mouse clicks to the page's buttons, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    // The tests below do not connect again: each of them relies on this connection being kept.
    QVERIFY(m_rig->run(ModbusHandler::actConnect, ModbusHandler::actReadAll));
    QVERIFY(PageRig::device()->isConnected());
}

void TestTabHart::cleanupTestCase()
{
    // The handler captures this and must not stay installed after the object is gone.
    UserMessage::setHandler(nullptr);
    // Taken down against the order of creation: page, bridge, rig and then the simulator they talk
    // to.
    delete m_page;
    delete m_bridge;
    m_rig.reset();
    m_sim.sim.stop();
    // Program path and ports are set on the classes, not on the objects deleted above, so they are
    // put back separately.
    HartProgramProcess::setProgramPath(QString());
    ExternalCommandHandler::setPorts(ExternalCommandHandler::DefaultOwnPort,
                                     ExternalCommandHandler::DefaultPeerPort);
}

void TestTabHart::logsFramesByDirection_data()
{
    // mode picks the direction: 0 is a frame sent, 1 a frame received, and another value such as 5
    // is logged as information. A kind of -1 means that no line is expected.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("request written") << 0 << QByteArray::fromHex("0280000082") << int(TabHart::LogSent)
                                     << QStringLiteral("0x0280000082");
    // The digits go in as lower case and are expected in upper case after "0x": fe0a0b ends the
    // text as FE0A0B.
    QTest::newRow("answer read") << 1 << QByteArray::fromHex("06800000fe0a0b") << int(TabHart::LogReceived)
                                 << QStringLiteral("0x06800000FE0A0B");
    QTest::newRow("other mode") << 5 << QByteArray::fromHex("ff00") << int(TabHart::LogInfo)
                                << QStringLiteral("0xFF00");
    QTest::newRow("empty frame") << 1 << QByteArray() << -1 << QString();
}

void TestTabHart::logsFramesByDirection()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, frame);
    QFETCH(int, kind);
    QFETCH(QString, text);
    m_lines.clear();
    // The slot is called directly, so neither the bridge nor the simulator takes part in this
    // test.
    m_page->onDisplayTextAdd(uchar(mode), frame);
    if (kind < 0) {
        QVERIFY(m_lines.isEmpty());
        return;
    }
    QCOMPARE(m_lines.size(), 1);
    QCOMPARE(m_lines.first().first, kind);
    QCOMPARE(m_lines.first().second, text);
}

void TestTabHart::clearButtonEmptiesLog()
{
    const int before = m_clears;
    QCOMPARE(m_page->clearButton()->text(), QStringLiteral("Очистить"));
    // What is checked is the signal that asks for clearing; the text edit itself is not looked at.
    click(m_page->clearButton());
    QCOMPARE(m_clears, before + 1);
}

void TestTabHart::startAndStopFollowStatusRead()
{
    // The starting state is checked first, because a page left active would turn the click below
    // into a stop.
    QVERIFY(!m_page->isModeActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    QVERIFY(m_page->portField()->isEnabled());
    // isHidden() tells that the field was hidden itself, not merely that a parent is not shown. It
    // is still enabled and disabled with the mode.
    QVERIFY(m_page->portField()->isHidden());

    click(m_page->startButton());
    // The click returns before the mode has changed; the page follows the status read that comes
    // later, so the test has to wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isModeActive(), 10000);
    // 7 is the mode the device model holds while HART mode runs; other tests check that it is not
    // 7 after a refused or ended start.
    QCOMPARE(int(PageRig::device()->mode()), 7);
    QVERIFY(m_bridge->isActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Стоп"));
    // The id says what the next click does: 0 starts, 1 stops.
    QCOMPARE(m_page->startButton()->id(), uchar(1));
    QVERIFY(!m_page->portField()->isEnabled());
    m_page->grab().save(QStringLiteral("/tmp/tabhart-active.png"));

    click(m_page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isModeActive(), 10000);
    QVERIFY(!m_bridge->isActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    QCOMPARE(m_page->startButton()->id(), uchar(0));
    QVERIFY(m_page->portField()->isEnabled());
}

void TestTabHart::refusedHartModeLeavesPageInactive()
{
    // The calibrator stays in measurement mode whatever it is told.
    QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 -1 6")));
    QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 -1 16")));
    const int from = m_rig->finished.size();
    click(m_page->startButton());
    QVERIFY(m_rig->waitFinished(ModbusHandler::actHartStart, from));
    // One more status read after the start has finished, so that the page has seen the real mode
    // before it is checked.
    QVERIFY(m_rig->run(ModbusHandler::actReadStatus));
    QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
    QVERIFY(PageRig::device()->mode() != 7);
    QVERIFY(!m_page->isModeActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    // The page is inactive and its button would start, not stop, so the bridge has to be switched
    // off directly for the next test.
    m_bridge->setActive(false);
}

// Another program holds the bridge's UDP port: the start ends there with one box that names
// the port, no configurator is started to talk with that program, the page stays inactive and
// the other program receives nothing. Once the port is free, the next start runs.
void TestTabHart::portHeldByAnotherProgramEndsTheStart()
{
    // Held by pointer so that the port can be freed in the middle of the test.
    auto holder = std::make_unique<QUdpSocket>();
    const quint16 port = ExternalCommandHandler::ownPort();
    QVERIFY(holder->bind(QHostAddress(QHostAddress::LocalHost), port));
    // Set up before the click, as a spy misses what was emitted earlier. isValid() is checked
    // further down, because a spy that is not connected would count 0 as well.
    QSignalSpy programStarted(m_bridge->process(), &QProcess::started);
    m_boxes.clear();
    const int from = m_rig->finished.size();
    // Marks the end of the command list, so that commands of earlier tests are left out.
    const int commandMark = m_sim.commandMark();
    click(m_page->startButton());
    QVERIFY(m_rig->waitFinished(ModbusHandler::actReadStatus, from, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.isEmpty(), 10000);
    // The start ends as "Стоп" ends HART mode: the calibrator is not left in it.
    const QList<int> commands = m_sim.commands().mid(commandMark);
    // Compares the last three commands and leaves open what was sent before them.
    QCOMPARE(commands.mid(commands.size() - 3), QList<int>({9, 3, 2}));
    QVERIFY(PageRig::device()->mode() != 7);
    // Nothing is written to the calibrator after the start ended (its status is only read).
    const auto writes = [this] {
        // A log line begins with the Modbus function code. 5, 6, 15 and 16 are the writes to
        // single and multiple coils and registers; status reads use other codes and are not
        // counted.
        return m_sim.sim.log().filter(QRegularExpression(QStringLiteral("^(5|6|15|16) "))).size();
    };
    // The count is taken after the start has ended and again after a pause; equal numbers mean
    // that no write came late.
    const int writesAtTheEnd = writes();
    QTest::qWait(Timing::ms(500));
    QCOMPARE(writes(), writesAtTheEnd);
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Порт UDP %1 для связи с HART-конфигуратором занят другой "
                                                 "программой: HART-конфигуратор не запущен.")
                                      .arg(port)});
    QVERIFY(!m_bridge->isActive());
    QVERIFY(!m_bridge->isRunning());
    QVERIFY(programStarted.isValid());
    QCOMPARE(programStarted.count(), 0);
    QCOMPARE(m_bridge->process()->state(), QProcess::NotRunning);
    QVERIFY(!m_page->isModeActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    // The other program's socket is still bound here, so a datagram sent to it by mistake would be
    // waiting.
    QVERIFY(!holder->hasPendingDatagrams());

    // Closes the socket and frees the port; the second half shows that the refused start left
    // nothing behind that blocks a new one.
    holder.reset();
    m_boxes.clear();
    click(m_page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isModeActive(), 10000);
    QVERIFY(m_bridge->isActive());
    QCOMPARE(m_bridge->process()->state(), QProcess::Running);
    click(m_page->startButton());
    // Waits for both, since the page and the bridge need not become inactive at the same moment.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isModeActive() && !m_bridge->isActive(), 10000);
    QCOMPARE(m_boxes, QStringList());
}

void TestTabHart::failedStatusReadEndsActiveLook()
{
    click(m_page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isModeActive(), 10000);
    // Input registers stop answering: the next status read fails.
    QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 -1 4")));
    const int from = m_rig->finished.size();
    QVERIFY(PageRig::driver()->requestAction(ModbusHandler::actReadStatus));
    QVERIFY(m_rig->waitFinished(ModbusHandler::actReadStatus, from));
    // finished holds pairs of action and result. A result other than 0 means failure, and without
    // this check the test could pass on a read that worked.
    QVERIFY(m_rig->finished.at(m_rig->indexOf(ModbusHandler::actReadStatus, from)).second != 0);
    QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
    // The page alone has changed its look; nobody pressed stop, so the configurator may still run.
    // configuratorsLeavingIsTold() switches the bridge off first for that reason.
    QVERIFY(!m_page->isModeActive());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    QCOMPARE(m_page->startButton()->id(), uchar(0));
}

void TestTabHart::configuratorsLeavingIsTold_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("logged");

    const QByteArray marker = HartProgramProcess::leavingMarker();
    // A record begins with the marker at the start of a line and ends at the line break. Inside it
    // a line break is written as backslash and n; it becomes a real one in the box and splits the
    // text into two log lines.
    QTest::newRow("record among other output")
        << QByteArray("started\n" + marker +
                      "Работа с прибором завершена. Для прибора:\\nне завершено: Фиксированный ток "
                      "(команда 40 без ответа) — выход прибора остаётся фиксированным\nbye\n")
        << QStringLiteral("Работа с прибором завершена. Для прибора:\nне завершено: Фиксированный ток "
                          "(команда 40 без ответа) — выход прибора остаётся фиксированным")
        << QStringList{QStringLiteral("Работа с прибором завершена. Для прибора:"),
                       QStringLiteral("не завершено: Фиксированный ток (команда 40 без ответа) — выход "
                                      "прибора остаётся фиксированным")};
    // The program writes a, two backslashes, n, backslash, r, b. The double backslash becomes one
    // and leaves the n a letter, while \r becomes a carriage return, which does not split the log
    // line.
    QTest::newRow("escapes read back") << QByteArray(marker + "a\\\\n\\rb\n") << QStringLiteral("a\\n\rb")
                                       << QStringList{QStringLiteral("a\\n\rb")};
    QTest::newRow("the last record holds")
        << QByteArray(marker + "first\n" + marker + "second\n") << QStringLiteral("second")
        << QStringList{QStringLiteral("second")};
    // The configurator's output is no markup: a tag shows as its characters.
    QTest::newRow("markup shown as text")
        << QByteArray(marker + "<b>x</b>\n") << Qt::convertFromPlainText(QStringLiteral("<b>x</b>"))
        << QStringList{QStringLiteral("<b>x</b>")};
    QTest::newRow("nothing to tell") << QByteArray("some output\n") << QString() << QStringList();
    // Not a record, because the marker has to stand at the very start of the line.
    QTest::newRow("marker inside a line")
        << QByteArray("x" + marker + "text\n") << QString() << QStringList();
    // Without a closing line break the record is not complete, and nothing is told.
    QTest::newRow("record cut off") << QByteArray(marker + "text") << QString() << QStringList();
    // The filler alone has the full length allowed, so together with the marker the line is too
    // long and is dropped.
    QTest::newRow("line past the bound")
        << QByteArray(marker + QByteArray(HartProgramProcess::MaxLineBytes, 'x') + "\n") << QString()
        << QStringList();
}

// The configurator asked to end writes its leaving message as it goes; the page logs it
// line by line and shows it in one box.
void TestTabHart::configuratorsLeavingIsTold()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, box);
    QFETCH(QStringList, logged);
    // The output goes through a file that the script prints with cat, so the shell does not
    // interpret its quotes and backslashes.
    QFile out(m_dir.filePath(QStringLiteral("leaving.out")));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(output) == output.size());
    out.close();
    const QString program = m_dir.filePath(QStringLiteral("NAVU_HART_leaving"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The program says when its trap is set: a request to end sent before that (a loaded
    // machine starts the shell late) would end it without its leaving message.
    const QString ready = m_dir.filePath(QStringLiteral("ready"));
    // Left from the previous data row it would end the wait below before this program has set its
    // trap.
    QFile::remove(ready);
    // The sleep runs in the background because a shell handles a signal only after its foreground
    // command ends, while wait is interrupted at once. The trap prints the output, ends the sleep
    // and exits with 0.
    script.write(QStringLiteral("#!/bin/sh\ntrap 'cat \"%1\"; kill $child; exit 0' TERM\n"
                                "touch \"%2\"\nsleep 60 &\nchild=$!\nwait $child\n")
                     .arg(out.fileName(), ready)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString standIn = HartProgramProcess::programPath();
    HartProgramProcess::setProgramPath(program);
    auto restore = qScopeGuard([standIn] { HartProgramProcess::setProgramPath(standIn); });

    // A program an earlier case left running is not this one.
    m_bridge->setActive(false);
    click(m_page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isModeActive(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 30000);
    // Emptied after the start and before the stop, so that the lists hold just what the ending
    // brings.
    m_lines.clear();
    m_boxes.clear();
    // Has to listen before the stop click, or a quick ending would be missed.
    QSignalSpy finished(m_bridge, &HartResender::signalProcessFinish);
    click(m_page->startButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isModeActive(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 10000);
    // Asked to end, the program ended by itself and was heard to its last line.
    QCOMPARE(m_bridge->process()->exitStatus(), QProcess::NormalExit);
    // Delivers events still queued after the finish; without it the rows that expect nothing could
    // pass too early.
    QCoreApplication::processEvents();
    if (box.isEmpty()) {
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(m_lines.size(), 0);
        return;
    }
    QCOMPARE(m_boxes, QStringList{box});
    QStringList lines;
    for (const auto &line : m_lines) {
        QCOMPARE(line.first, int(TabHart::LogInfo));
        lines << line.second;
    }
    // The box holds the whole text while the log gets one entry per line, so the two are compared
    // separately.
    QCOMPARE(lines, logged);
}

QTEST_MAIN(TestTabHart)
#include "tst_TabHart.moc"
