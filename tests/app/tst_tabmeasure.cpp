// The measurement page against the calibrator simulator over Ethernet and over
// USB (a pseudo-terminal pair): the mode follows the calibrator, the live table
// moves, and a channel setting goes into the calibrator's registers and back.

#include "LivePageRig.h"

#include "framework/ConfigPickerWidget.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HTableEditItem.h"
#include "framework/HTablePressItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "verification/ModelVrDevice.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QtTest>

using H = ModbusHandler;

class TestTabMeasure : public QObject {
    Q_OBJECT

private:
    LivePageRig *m_rig = nullptr;

    // The text of the channel table's value column for a channel.
    static QString liveText(int channel)
    {
        ModelChannels *m = ModelChannels::instance();
        const int row = m->shownChannels().indexOf(channel);
        return row < 0 ? QString() : m->data(m->index(row, 1)).toString();
    }

private slots:
    void initTestCase()
    {
        m_rig = new LivePageRig;
        QVERIFY(m_rig->start({QStringLiteral("--mode"), QStringLiteral("0")}));
        m_rig->tabs->setCurrentWidget(m_rig->measure);
    }
    void cleanupTestCase() { delete m_rig; }

    void startsInactive()
    {
        TabDisplay *page = m_rig->measure;
        QCOMPARE(page->startButton()->text(), QStringLiteral("Старт"));
        QCOMPARE(int(page->startButton()->id()), 0);
        QVERIFY(!page->readButton()->isEnabled());
        QVERIFY(!page->writeButton()->isEnabled());
        QVERIFY(!page->controlTable()->isEnabled());
        QVERIFY(!page->configPicker()->isEnabled());
        QVERIFY(page->configField()->isHidden());
        QVERIFY(page->pollPeriodField()->isHidden());
        QCOMPARE(int(m_rig->emulation->startButton()->id()), 4);
        QVERIFY(m_rig->emulation->outputValueSelector());
        QVERIFY(!page->outputValueSelector());
    }

    void liveAndSettings_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }
    void liveAndSettings()
    {
        QFETCH(QString, transport);
        QVERIFY(m_rig->connectOver(transport));
        TabDisplay *page = m_rig->measure;
        TabDisplay *other = m_rig->emulation;

        // Start: the calibrator reports mode 5; only this page turns active.
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 1);
        QCOMPARE(page->startButton()->text(), QStringLiteral("Стоп"));
        QVERIFY(page->readButton()->isEnabled());
        QVERIFY(page->controlTable()->isEnabled());
        QVERIFY(!page->configField()->isHidden());
        QCOMPARE(int(other->startButton()->id()), 4);

        // The live table moves: the first channel's reading changes from poll to poll.
        QTRY_VERIFY_WITH_TIMEOUT(!liveText(0).isEmpty(), 10000);
        const QString first = liveText(0);
        QTRY_VERIFY_WITH_TIMEOUT(liveText(0) != first, 10000);
        m_rig->screenshot(QStringLiteral("measure-") + transport);

        // An edit highlights "Записать"; writing sends the channel blocks and the commands.
        SettingsChPrime *prime = LivePageRig::prime();
        const uchar written = uchar((prime->prDisplayDecimals->value() + 1) % 4);
        prime->prDisplayDecimals->setValue(written);
        emit page->editDelegate()->signalChange();
        QVERIFY(page->writeButton()->isHighlighted());
        QVERIFY(!page->pressDelegate()->isEnabled());
        const int mark = m_rig->sim.sim.mark();
        const int commands = m_rig->sim.commandMark();
        QVERIFY(m_rig->click(page->writeButton(), H::actMeasureWriteSettings));
        const QStringList log = m_rig->sim.transcript(mark);
        const int at48 = log.indexOf(QStringLiteral("16 48 17 ok"));
        QVERIFY2(at48 >= 0, qPrintable(log.join(QLatin1Char('|'))));
        QCOMPARE(log.value(at48 + 1), QStringLiteral("16 80 59 ok"));
        const QList<int> sent = m_rig->sim.commands().mid(commands);
        QVERIFY2(sent.indexOf(7) >= 0 && sent.indexOf(11) > sent.indexOf(7),
                 qPrintable(QString::number(sent.size())));
        QCOMPARE(m_rig->readHolding(92, 1), QVector<quint16>{written});

        // A changed local value comes back from the calibrator with a read; the highlight goes.
        prime->prDisplayDecimals->setValue(uchar((written + 1) % 4));
        QVERIFY(m_rig->click(page->readButton(), H::actMeasureReadSettings));
        QCOMPARE(int(prime->prDisplayDecimals->value()), int(written));
        QVERIFY(!page->writeButton()->isHighlighted());
        QVERIFY(page->pressDelegate()->isEnabled());
        QVERIFY(m_rig->messages.isEmpty());

        // Stop: mode 0 is read back and the page is inactive again.
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 0);
        QVERIFY(!page->readButton()->isEnabled());
    }

    // A failed read still reloads the tables and clears the highlight.
    void failedRead()
    {
        TabDisplay *page = m_rig->measure;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 1);
        emit page->editDelegate()->signalChange();
        QVERIFY(page->writeButton()->isHighlighted());
        m_rig->messages.clear();
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("exception 4 -1 3")));
        QVERIFY(m_rig->click(page->readButton(), H::actMeasureReadSettings));
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear")));
        // The page posts its message: it comes once the report's handling is over.
        QVERIFY(TestSupport::waitFor(
            [&] { return m_rig->messages.contains(QStringLiteral("Ошибка чтения параметров!")); }, 30000));
        QVERIFY(!page->writeButton()->isHighlighted());
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 0);
    }

    // A "Конфигурация" change the calibrator leaves unanswered: the write of H80 (nothing goes out
    // after it, and the field shows again the configuration the calibrator was known to hold), or
    // the command 11 that applies it (H80 taken). One box names what was not confirmed; at the far
    // end no command follows the unanswered request and nothing is read back.
    void configWriteUnanswered_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("taken"); // H80 holds the new configuration
        QTest::addColumn<QString>("said");
        QTest::newRow("write of H80")
            << QStringLiteral("silence -1 16 80") << false
            << QStringLiteral("Ошибка записи параметров!\nКалибратор не принял запись "
                              "H80: «Конфигурация».\nЗначения после неё не отправлялись.");
        QTest::newRow("command 11") << QStringLiteral("silence -1 16 0") << true
                                    << QStringLiteral("Ошибка записи параметров!\nКалибратор принял значения "
                                                      "параметров, но не подтвердил команду 11 (применение "
                                                      "конфигурации каналов).");
    }
    void configWriteUnanswered()
    {
        QFETCH(QString, fault);
        QFETCH(bool, taken);
        QFETCH(QString, said);
        TabDisplay *page = m_rig->measure;
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        if (page->startButton()->id() != 1) {
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
            QTRY_COMPARE(int(page->startButton()->id()), 1);
        }
        QVERIFY(m_rig->waitFinished(H::actMeasureReadSettings, 0));
        ParameterEnum *config = LivePageRig::prime()->prConfigMode;
        const QVector<quint16> before = m_rig->readHolding(80, 1);
        QCOMPARE(before.size(), 1);
        QCOMPARE(int(config->value()), int(before.first()));
        const uchar chosen = before.first() == 0 ? 1 : 0;
        auto *combo = page->configField()->findChild<QComboBox *>();
        QVERIFY(combo);

        m_rig->messages.clear();
        QVERIFY(m_rig->sim.sim.control(fault));
        const int mark = m_rig->sim.sim.mark();
        const int commands = m_rig->sim.commandMark();
        const int from = m_rig->finished.size();
        // As the user picks it.
        combo->setCurrentIndex(combo->findData(QVariant::fromValue<uchar>(chosen)));
        QCOMPARE(int(config->value()), int(chosen));
        QVERIFY(m_rig->waitFinished(H::actWriteConfigMode, from, 60000));
        QCOMPARE(m_rig->finished.at(m_rig->indexOf(H::actWriteConfigMode, from)).second,
                 int(ModbusControl::resultError));
        QVERIFY(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }, 10000));
        QTest::qWait(200);
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear")));
        QVERIFY2(m_rig->messages == QStringList{said}, qPrintable(m_rig->messages.join(QLatin1Char('|'))));

        // The far end: the unanswered request's own attempts are the last frames of the change.
        const QStringList log = m_rig->sim.transcript(mark);
        const QString unanswered = taken ? QStringLiteral("16 0 1 silent") : QStringLiteral("16 80 1 silent");
        const int at = log.indexOf(unanswered);
        QVERIFY2(at >= 0, qPrintable(log.join(QLatin1Char('|'))));
        for (int i = at; i < log.size(); ++i)
            QVERIFY2(log.at(i) == unanswered || log.at(i).startsWith(QLatin1String("4 ")) ||
                         log.at(i).startsWith(QLatin1String("3 1518 ")),
                     qPrintable(log.mid(at).join(QLatin1Char('|'))));
        // A command the calibrator took is logged; an unanswered one is not.
        QCOMPARE(m_rig->sim.commands().mid(commands), QList<int>{});
        QCOMPARE(m_rig->readHolding(80, 1), QVector<quint16>{taken ? quint16(chosen) : before.first()});
        // The field shows what the calibrator holds.
        QCOMPARE(int(config->value()), int(taken ? chosen : before.first()));
        QCOMPARE(combo->currentData().toInt(), int(config->value()));

        // Back as it was, answered.
        if (taken) {
            const int back = m_rig->finished.size();
            combo->setCurrentIndex(combo->findData(QVariant::fromValue<uchar>(uchar(before.first()))));
            QVERIFY(m_rig->waitFinished(H::actWriteConfigMode, back, 60000));
        }
        QCOMPARE(m_rig->readHolding(80, 1), before);
        QVERIFY(m_rig->messages.size() == 1);
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 0);
    }

    // Picking a saved set highlights "Записать" and keeps the pick; an edit resets it.
    void configPick()
    {
        TabDisplay *page = m_rig->measure;
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 1);
        ConfigPickerWidget *picker = page->configPicker();
        QVERIFY(picker->saveConfig(QStringLiteral("набор 1")));
        picker->refreshList();
        auto *combo = picker->field()->findChild<QComboBox *>();
        QVERIFY(combo);
        const int at = combo->findText(QStringLiteral("набор 1"));
        QVERIFY(at > 0);
        combo->setCurrentIndex(0);
        combo->setCurrentIndex(at);
        QVERIFY(page->writeButton()->isHighlighted());
        QVERIFY(picker->selectedCode() != 0);
        emit page->editDelegate()->signalChange();
        QCOMPARE(int(picker->selectedCode()), 0);
        QVERIFY(picker->deleteConfig(QStringLiteral("набор 1")));
        QVERIFY(m_rig->click(page->readButton(), H::actMeasureReadSettings));
        QVERIFY(!page->writeButton()->isHighlighted());
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 0);
    }

    // Column 0 copies nothing; other columns copy their text.
    void cellCopy()
    {
        TabDisplay *page = m_rig->measure;
        QClipboard *clip = QApplication::clipboard();
        clip->setText(QStringLiteral("before"));
        QAbstractItemModel *m = page->channelTable()->model();
        page->omItemClicked(m->index(0, 0));
        QCOMPARE(clip->text(), QStringLiteral("before"));
        page->omItemClicked(m->index(0, 1));
        QCOMPARE(clip->text(), m->index(0, 1).data().toString());
    }

    // The header's check box follows the graph checks of the rows.
    void headerCheck()
    {
        TabDisplay *page = m_rig->measure;
        ModelChannels *channels = ModelChannels::instance();
        if (channels->channelCount() < 2)
            QSKIP("the table shows fewer than two channels");
        page->onChannelHeaderCheck(0, true);
        QTRY_COMPARE(int(page->channelHeader()->checkState(0)), 1);
        QVERIFY(page->channelHeader()->isCheckable(0));
        page->onChannelHeaderCheck(0, false);
        QTRY_COMPARE(int(page->channelHeader()->checkState(0)), 0);
        QCOMPARE(channels->checkedCount(), 0);

        // One channel left (the poll of the measuring mode reads it): no check box.
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 1);
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set I 80 4")));
        auto rows = [channels](int n) {
            channels->updateModelDataList();
            return channels->channelCount() == n;
        };
        QTRY_VERIFY(rows(1));
        QVERIFY(!page->channelHeader()->isCheckable(0));
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set I 80 5")));
        QTRY_VERIFY(rows(2));
        QVERIFY(page->channelHeader()->isCheckable(0));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), 0);
    }

    // "Старт" on either live page first clears the verification's running flag
    // (registered as the program does), then starts the mode; the other
    // buttons leave the flag alone.
    void startEndsVerification_data()
    {
        QTest::addColumn<bool>("measure");
        QTest::addColumn<int>("startAction");
        QTest::addColumn<int>("activeId");
        QTest::newRow("measurement") << true << int(H::actMeasureStart) << 1;
        QTest::newRow("reproduction") << false << int(H::actEmulStart) << 5;
    }
    void startEndsVerification()
    {
        QFETCH(bool, measure);
        QFETCH(int, startAction);
        QFETCH(int, activeId);
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
        m_rig->messages.clear();
        TabDisplay *page = measure ? static_cast<TabDisplay *>(m_rig->measure) : m_rig->emulation;
        if (!ModelVrDevice::instance())
            ModelVrDevice::create(m_rig->tabs);
        ModelVrDevice *device = ModelVrDevice::instance();
        QList<int> pendingAtHook;
        TabDisplay::setModeStartHook([&pendingAtHook] {
            pendingAtHook.append(LivePageRig::driver()->nextAction());
            if (ModelVrDevice *d = ModelVrDevice::instance())
                d->setRunning(false);
        });

        device->setRunning(true);
        const int from = m_rig->finished.size();
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QVERIFY(m_rig->indexOf(startAction, from) >= 0);
        QTRY_COMPARE(int(page->startButton()->id()), activeId);
        QVERIFY(!device->isRunning());
        // Nothing was queued yet when the flag was cleared.
        QCOMPARE(pendingAtHook, QList<int>{0});

        // Read, write and stop keep a running verification.
        device->setRunning(true);
        QVERIFY(
            m_rig->click(page->readButton(), measure ? H::actMeasureReadSettings : H::actEmulReadSettings));
        QVERIFY(m_rig->click(page->writeButton(),
                             measure ? H::actMeasureWriteSettings : H::actEmulWriteSettings));
        QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
        QTRY_COMPARE(int(page->startButton()->id()), activeId - 1);
        QVERIFY(device->isRunning());
        QCOMPARE(pendingAtHook.size(), 1);
        device->setRunning(false);
        TabDisplay::setModeStartHook({});
        QVERIFY2(m_rig->messages.isEmpty(), qPrintable(m_rig->messages.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestTabMeasure)
#include "tst_tabmeasure.moc"
