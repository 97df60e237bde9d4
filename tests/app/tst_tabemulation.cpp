// The reproduction page against the calibrator simulator over Ethernet and
// over USB (a pseudo-terminal pair): the value selector follows the channel's
// range, sends what is chosen, steps through the switch's points, and never
// sends a typed text that is no number.

#include "LivePageRig.h"

#include "app/EmulValueSwitch.h"
#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "framework/ConfigPickerWidget.h"
#include "framework/HTableView.h"

#include <QLineEdit>
#include <QLocale>
#include <QTime>
#include <QtTest>

using H = ModbusHandler;

class TestTabEmulation : public QObject {
    Q_OBJECT

private:
    LivePageRig *m_rig = nullptr;

    OutputValueSelector *selector() const { return m_rig->emulation->outputValueSelector(); }

    // Lines "16 119 4 ok" (the reproduced value written) in the simulator's log since mark.
    int valueWrites(int mark) const
    {
        return m_rig->sim.transcript(mark).count(QStringLiteral("16 119 4 ok"));
    }

    // Runs `what` and waits for the value write it causes; the value then read from the calibrator.
    double sentBy(const std::function<void()> &what)
    {
        const int from = m_rig->finished.size();
        what();
        if (!m_rig->waitFinished(H::actEmulWriteValue, from))
            return std::nan("");
        return m_rig->readHoldingDouble(119);
    }

    void typeValue(const QString &text)
    {
        selector()->onOpenEdit();
        QLineEdit *editor = selector()->editor();
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        m_rig = new LivePageRig;
        // Main channel on, reproducing current (0 ... 25 mA).
        QVERIFY(m_rig->start({QStringLiteral("--mode"), QStringLiteral("0")}));
        for (const char *c : {"set H 81 1", "set H 96 1", "set H 97 6"})
            QVERIFY(m_rig->sim.sim.control(QString::fromLatin1(c)));
        m_rig->tabs->setCurrentWidget(m_rig->emulation);
        QTRY_VERIFY(selector()->isVisible());
    }
    void cleanupTestCase() { delete m_rig; }

    void reproduction_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }
    void reproduction()
    {
        QFETCH(QString, transport);
        QVERIFY(m_rig->connectOver(transport));
        TabDisplay *page = m_rig->emulation;
        QVERIFY(!selector()->isEnabled());

        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        QCOMPARE(int(m_rig->measure->startButton()->id()), 0);
        QVERIFY(selector()->isEnabled());
        OutputValueSelectorPrivate *d = selector()->privateObject();
        QCOMPARE(d->minimum, 0.0);
        QCOMPARE(d->maximum, 25.0);
        QVERIFY2(d->title.startsWith(QStringLiteral("Воспроизводимое значение - I 25 мА (")),
                 qPrintable(d->title));

        // A typed value reaches the calibrator.
        QCOMPARE(sentBy([&] { typeValue(QStringLiteral("4")); }), 4.0);
        QCOMPARE(LivePageRig::prime()->prValueEmul->value(), 4.0);

        // The switch's fixed points, one per "Далее".
        EmulValueSwitch *sw = selector()->valueSwitch();
        sw->mode->setValue(1);
        sw->pointCount->setValue(3);
        sw->pointValues.at(0)->setValue(4);
        sw->pointValues.at(1)->setValue(12);
        sw->pointValues.at(2)->setValue(20);
        sw->rebuildPoints();
        const QPoint next = d->modeButton(OutputValueSelectorPrivate::ButtonNext).rect.center();
        QList<double> stepped;
        for (int i = 0; i < 5; ++i)
            stepped << sentBy([&] { QTest::mouseClick(selector(), Qt::LeftButton, Qt::NoModifier, next); });
        QCOMPARE(stepped, (QList<double>{12, 20, 12, 4, 12}));
        m_rig->screenshot(QStringLiteral("emulation-") + transport);

        // Texts that are no number change nothing and send nothing, "1,2,3" whole included.
        const int mark = m_rig->sim.sim.mark();
        const int reports = m_rig->finished.size();
        const QString shown = d->valueText;
        m_rig->messages.clear();
        for (const QString &text : {QStringLiteral("abc"), QString(), QStringLiteral("-"),
                                    QStringLiteral(","), QStringLiteral("1,2,3")}) {
            typeValue(text);
            QCOMPARE(selector()->value(), 12.0);
            QCOMPARE(d->valueText, shown);
        }
        QTest::qWait(200);
        QCOMPARE(valueWrites(mark), 0);
        QCOMPARE(m_rig->indexOf(H::actEmulWriteValue, reports), -1);
        QCOMPARE(m_rig->readHoldingDouble(119), 12.0);
        // Each text is refused with a word naming it; the emptied editor is no entry.
        QCOMPARE(m_rig->messages.size(), 4);
        QVERIFY(m_rig->messages.at(0).startsWith(QStringLiteral("Значение abc не принято")));
        QVERIFY(m_rig->messages.at(1).startsWith(QStringLiteral("Значение - не принято")));
        QVERIFY(m_rig->messages.at(2).startsWith(QStringLiteral("Значение , не принято")));
        QVERIFY(m_rig->messages.at(3).startsWith(QStringLiteral("Значение 1,2,3 не принято")));

        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
        QVERIFY(!selector()->isEnabled());
    }

    // Automatic stepping over a line that stops taking writes (silent, or the
    // connection closed): the stepping ends at the first failed write, the page
    // shows what the calibrator holds (read by a second client) and the box says
    // it; nothing more is sent. Leaving the page ends stepping as well.
    void steppingEndsAtFailedWrite_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("silent") << QStringLiteral("silence -1 16 119");
        QTest::newRow("dropped") << QStringLiteral("drop -1 16 119");
    }
    void steppingEndsAtFailedWrite()
    {
        QFETCH(QString, fault);
        TabDisplay *page = m_rig->emulation;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        if (page->startButton()->id() != 5)
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        QCOMPARE(sentBy([&] { typeValue(QStringLiteral("4")); }), 4.0);

        EmulValueSwitch *sw = selector()->valueSwitch();
        sw->mode->setValue(0);
        sw->minValue->setValue(0);
        sw->maxValue->setValue(20);
        sw->period->setValue(QTime(0, 0, 1));
        sw->rebuildPoints();
        OutputValueSelectorPrivate *d = selector()->privateObject();
        const QPoint autoButton = d->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.center();
        m_rig->messages.clear();
        const int from = m_rig->finished.size();
        QTest::mouseClick(selector(), Qt::LeftButton, Qt::NoModifier, autoButton);
        QVERIFY(sw->isAuto());
        // Two steps go through, then the calibrator takes no more writes.
        QVERIFY(TestSupport::waitFor(
            [&] {
                int ok = 0;
                for (int i = from; i < m_rig->finished.size(); ++i)
                    ok += m_rig->finished.at(i) == qMakePair(int(H::actEmulWriteValue), 0);
                return ok >= 2;
            },
            30000));
        const int mark = m_rig->sim.sim.mark();
        const int faultAt = m_rig->finished.size();
        QVERIFY(m_rig->sim.sim.control(fault));
        QTRY_VERIFY_WITH_TIMEOUT(!sw->isAuto(), 30000);
        QVERIFY(TestSupport::waitFor([&] { return m_rig->driver()->nextAction() == 0; }, 30000));
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear")));
        if (!DeviceNavu::instance()->isConnected())
            QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));

        const double held = m_rig->readHoldingDouble(119);
        QVERIFY(held >= 4 && held <= 20);
        QCOMPARE(selector()->value(), held);
        QCOMPARE(LivePageRig::prime()->prValueEmul->value(), held);
        QVERIFY2(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }, 30000), "no message");
        const QString said = m_rig->messages.first();
        QVERIFY2(said.startsWith(QStringLiteral("Ошибка записи воспроизводимого значения!")),
                 qPrintable(said));
        QVERIFY2(said.endsWith(QStringLiteral("\nКалибратор воспроизводит ") +
                               QLocale().toString(held, 'f', d->decimals) + QStringLiteral(" мА")),
                 qPrintable(said));
        // One write failed (the driver may try it more than once); no step was asked for after it.
        // A step sent before the fault may still report its success after the fault was set.
        int failures = 0;
        for (int i = faultAt; i < m_rig->finished.size(); ++i) {
            if (m_rig->finished.at(i).first != H::actEmulWriteValue)
                continue;
            QVERIFY2(failures == 0, "a value write after the failed one");
            failures += m_rig->finished.at(i).second != 0;
        }
        QCOMPARE(failures, 1);
        const QStringList lines = m_rig->sim.transcript(mark);
        int failedAt = -1;
        for (int i = 0; i < lines.size() && failedAt < 0; ++i) {
            if (lines.at(i) == QLatin1String("16 119 4 silent") ||
                lines.at(i) == QLatin1String("16 119 4 drop"))
                failedAt = i;
        }
        QVERIFY(failedAt >= 0);
        QVERIFY(!lines.mid(failedAt).contains(QStringLiteral("16 119 4 ok")));

        // Stepping stops when its page is left.
        if (page->startButton()->id() != 5)
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        QTest::mouseClick(selector(), Qt::LeftButton, Qt::NoModifier, autoButton);
        QVERIFY(sw->isAuto());
        m_rig->tabs->setCurrentWidget(m_rig->measure);
        QVERIFY(!sw->isAuto());
        QVERIFY(TestSupport::waitFor([&] { return m_rig->driver()->nextAction() == 0; }, 30000));
        const int after = m_rig->sim.sim.mark();
        QTest::qWait(300);
        QCOMPARE(valueWrites(after), 0);
        m_rig->tabs->setCurrentWidget(m_rig->emulation);

        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
    }

    // A step of the automatic stepping falls due while a button's read of the
    // channel settings is still under way (its answer comes late). The read ends
    // the stepping; what the page holds as reproduced, shows and would send is
    // what the calibrator reproduces, read by a second client.
    void steppingMeetsRead_data()
    {
        QTest::addColumn<int>("button"); // 0 "Считать", 1 "Записать" (its read-back)
        QTest::newRow("read") << 0;
        QTest::newRow("write") << 1;
    }
    void steppingMeetsRead()
    {
        QFETCH(int, button);
        TabDisplay *page = m_rig->emulation;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        if (page->startButton()->id() != 5)
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        if (selector()->value() != 4.0)
            QCOMPARE(sentBy([&] { typeValue(QStringLiteral("4")); }), 4.0);
        QCOMPARE(m_rig->readHoldingDouble(119), 4.0);

        EmulValueSwitch *sw = selector()->valueSwitch();
        sw->mode->setValue(1);
        sw->pointCount->setValue(3);
        sw->pointValues.at(0)->setValue(4);
        sw->pointValues.at(1)->setValue(12);
        sw->pointValues.at(2)->setValue(20);
        // The step falls due a fifth of the late answer's delay after the button.
        sw->period->setValue(QTime(0, 0, 5));
        sw->rebuildPoints();
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("slow 900 1 3 80")));
        OutputValueSelectorPrivate *d = selector()->privateObject();
        const int from = m_rig->finished.size();
        QTest::mouseClick(selector(), Qt::LeftButton, Qt::NoModifier,
                          d->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.center());
        QVERIFY(sw->isAuto());
        QTest::mouseClick(button == 0 ? page->readButton() : page->writeButton(), Qt::LeftButton);
        SettingsChPrime *prime = LivePageRig::prime();
        QVERIFY(TestSupport::waitFor(
            [&] {
                return m_rig->indexOf(H::actReadStatus, from) >= 0 && m_rig->driver()->nextAction() == 0 &&
                       m_rig->driver()->currentAction() == H::actIdle && !prime->emulWritePending();
            },
            30000));
        QVERIFY(m_rig->indexOf(H::actEmulReadSettings, from) >= 0);
        QVERIFY(!sw->isAuto());
        const double held = m_rig->readHoldingDouble(119);
        QCOMPARE(prime->emulHeld(), held);
        QCOMPARE(prime->prValueEmul->value(), held);
        QCOMPARE(selector()->value(), held);
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear")));

        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
    }

    // The reproduced value typed in the control table: a text that is no number
    // keeps the value; nothing is sent before "Записать".
    void tableEditorInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << QStringLiteral("7") << 7.0;
        QTest::newRow("empty") << QString() << 2.5;
        QTest::newRow("letters") << QStringLiteral("abc") << 2.5;
        QTest::newRow("minus") << QStringLiteral("-") << 2.5;
    }
    void tableEditorInput()
    {
        QFETCH(QString, typed);
        QFETCH(double, expected);
        TabDisplay *page = m_rig->emulation;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        SettingsChPrime *prime = LivePageRig::prime();
        prime->prValueEmul->setValue(2.5);
        ModelControl *control = ModelControl::instance();
        const int row = control->shownRows().indexOf(control->rowOf(prime->prValueEmul));
        QVERIFY(row >= 0);
        const int mark = m_rig->sim.sim.mark();
        const int reports = m_rig->finished.size();

        page->controlTable()->edit(control->index(row, 1));
        QLineEdit *line = nullptr;
        QTRY_VERIFY((line = page->controlTable()->viewport()->findChild<QLineEdit *>()) != nullptr);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(prime->prValueEmul->value(), expected);
        QTest::qWait(100);
        QCOMPARE(prime->prValueEmul->value(), expected);
        QCOMPARE(valueWrites(mark), 0);
        QCOMPARE(m_rig->indexOf(H::actEmulWriteValue, reports), -1);

        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
    }

    // A pulse output (signal 14) turns the selector's mode buttons into the counter button.
    void counterSignal()
    {
        TabDisplay *page = m_rig->emulation;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 97 14")));
        QVERIFY(m_rig->click(page->readButton(), H::actEmulReadSettings));
        OutputValueSelectorPrivate *d = selector()->privateObject();
        QCOMPARE(d->mode, 1);
        const QRect counter = d->modeButton(OutputValueSelectorPrivate::ButtonCounter).rect;
        QVERIFY(!counter.isNull());

        // The counter starts and stops from the selector's button and from the table's.
        auto counterWritten = [&](const std::function<void()> &what) {
            const int from = m_rig->finished.size();
            what();
            return m_rig->waitFinished(H::actEmulWriteCounterState, from);
        };
        QVERIFY(counterWritten(
            [&] { QTest::mouseClick(selector(), Qt::LeftButton, Qt::NoModifier, counter.center()); }));
        QCOMPARE(m_rig->readHolding(1518, 1), QVector<quint16>{1});
        QVERIFY(counterWritten([&] { page->onTableButtonPressed(0); }));
        QCOMPARE(m_rig->readHolding(1518, 1), QVector<quint16>{0});
        const int reports = m_rig->finished.size();
        page->onTableButtonPressed(1);
        QTest::qWait(100);
        QCOMPARE(m_rig->indexOf(H::actEmulWriteCounterState, reports), -1);
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 97 6")));
        QVERIFY(m_rig->click(page->readButton(), H::actEmulReadSettings));
        QCOMPARE(d->mode, 0);
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
    }

    // Values the calibrator holds beyond the rows' limits (shown rows and rows
    // hidden for the signal): "Записать" with nothing touched changes no
    // register, read by a second client; the shown row says what is held; a
    // value the user gives the row, even the one shown, is written.
    void heldValuesAreNotWritten()
    {
        TabDisplay *page = m_rig->emulation;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 5);
        struct Span {
            int first;
            int count;
        };
        const QList<Span> spans{{80, 59}, {1264, 4}, {1281, 92}, {1373, 48}};
        QList<QVector<quint16>> kept;
        for (const Span &span : spans)
            kept << m_rig->readHolding(span.first, span.count);
        // Below the limits: frequency 0 (from 0.03), R0 0 (0.1), Rtt and W 0,
        // the reproduced current -5 mA (0 ... 25).
        // List codes with a high byte (wiring, counter mode) and a text of two bytes a register.
        for (const char *c : {"set H 132 0 0 0 0", "set H 1264 0 0 0 0", "set H 1385 0 0 0 0",
                              "set H 1389 0 0 0 0", "set H 119 0 0 0 49172", "set H 99 258", "set H 131 513",
                              "set H 1298 16706 0 17220 17734"})
            QVERIFY(m_rig->sim.sim.control(QString::fromLatin1(c)));
        QVERIFY(m_rig->click(page->readButton(), H::actEmulReadSettings));
        QList<QVector<quint16>> held;
        for (const Span &span : spans)
            held << m_rig->readHolding(span.first, span.count);
        QCOMPARE(m_rig->readHoldingDouble(119), -5.0);
        QCOMPARE(m_rig->readHoldingDouble(1264), 0.0);

        SettingsChPrime *prime = LivePageRig::prime();
        ModelControl *control = ModelControl::instance();
        const int row = control->shownRows().indexOf(control->rowOf(prime->prValueEmul));
        QVERIFY(row >= 0);
        QCOMPARE(prime->prValueEmul->value(), 0.0);
        const QString text = control->data(control->index(row, 1)).toString();
        QVERIFY2(text.contains(QStringLiteral("(в калибраторе -5)")), qPrintable(text));
        QVERIFY(!control->rowOf(prime->prCounterFrq) ||
                !control->shownRows().contains(control->rowOf(prime->prCounterFrq)));

        QVERIFY(m_rig->click(page->writeButton(), H::actEmulWriteSettings));
        for (int i = 0; i < spans.size(); ++i)
            QCOMPARE(m_rig->readHolding(spans.at(i).first, spans.at(i).count), held.at(i));

        // A saved set refused whole chooses nothing: the next "Записать" still changes no register.
        ConfigPickerWidget *picker = page->configPicker();
        QVERIFY(QDir().mkpath(picker->setFolder()));
        QFile set(picker->setFilePath(QStringLiteral("Чужой")));
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("[SETTINGS]\nchPrime->prValueEmul=5\nchPrime->prRwire=abc\n");
        set.close();
        const int told = m_rig->messages.size();
        QVERIFY(!picker->loadConfig(QStringLiteral("Чужой")));
        QTRY_COMPARE(m_rig->messages.size(), told + 1);
        QVERIFY2(m_rig->messages.last().contains(QStringLiteral("chPrime->prRwire=abc")),
                 qPrintable(m_rig->messages.last()));
        QCOMPARE(prime->prValueEmul->value(), 0.0);
        QVERIFY(
            control->data(control->index(row, 1)).toString().contains(QStringLiteral("(в калибраторе -5)")));
        QVERIFY(m_rig->click(page->writeButton(), H::actEmulWriteSettings));
        for (int i = 0; i < spans.size(); ++i)
            QCOMPARE(m_rig->readHolding(spans.at(i).first, spans.at(i).count), held.at(i));
        for (const QString &name : QDir(picker->setFolder()).entryList({QStringLiteral("Чужой.ini*")}))
            QVERIFY(QFile::remove(picker->setFolder() + name));

        // The user types the value shown: now it is a choice and is written.
        page->controlTable()->edit(control->index(row, 1));
        QLineEdit *line = nullptr;
        QTRY_VERIFY((line = page->controlTable()->viewport()->findChild<QLineEdit *>()) != nullptr);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QStringLiteral("0"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(
            !control->data(control->index(row, 1)).toString().contains(QStringLiteral("в калибраторе")));
        QVERIFY(m_rig->click(page->writeButton(), H::actEmulWriteSettings));
        QCOMPARE(m_rig->readHoldingDouble(119), 0.0);
        QCOMPARE(m_rig->readHoldingDouble(132), 0.0);
        QCOMPARE(m_rig->readHoldingDouble(1264), 0.0);

        // The simulator as it was for the next test.
        for (int i = 0; i < spans.size(); ++i) {
            QStringList words{QStringLiteral("set H"), QString::number(spans.at(i).first)};
            for (quint16 r : kept.at(i))
                words << QString::number(r);
            QVERIFY(m_rig->sim.sim.control(words.join(QLatin1Char(' '))));
        }
        QVERIFY(m_rig->click(page->readButton(), H::actEmulReadSettings));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 4);
    }
};

QTEST_MAIN(TestTabEmulation)
#include "tst_tabemulation.moc"
