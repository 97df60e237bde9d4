// Another client moves the name chooser H1422 of the calibrator's sensor list
// while a graduation run reads the names: a name read under a moved chooser is
// another place's name. No row ever shows or stores another sensor's value;
// the calibrator counts as shared, as with a moved H1025. Its own program: the
// shared state lasts until the program ends.
#include "ModalAnswer.h"
#include "app/WindowRig.h"
#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/HButton.h"
#include "framework/HStatusBar.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/TabGraduation.h"

#include <QLabel>
#include <QtTest>

#include <cmath>

namespace {
// Each sensor reads the reference plus its own offset.
struct Sensor {
    QString text;
    QString serial;
    double offset;
};

const Sensor kSensors[] = {
    {QStringLiteral("28-280000000101"), QStringLiteral("43980465111297"), 0.125},
    {QStringLiteral("28-280000000102"), QStringLiteral("43980465111298"), 0.375},
    {QStringLiteral("28-280000000103"), QStringLiteral("43980465111299"), -0.25},
};
constexpr double kReference = 25.0;

const Sensor *bySerial(const QString &serial)
{
    for (const Sensor &s : kSensors)
        if (s.serial == serial)
            return &s;
    return nullptr;
}
} // namespace

class TestGradNameChooser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesReadUnderAMovedChooser();

private:
    WindowRig m_rig;
    NavuSimProcess m_sim;
};

void TestGradNameChooser::initTestCase()
{
    Timing::setScale(0.05);
    StartOptions::instance().onewiregrad = true;
    GraduationLayer::registerInMainWindow();
    QVERIFY(WindowRig::startSimulator(m_sim, {}));
    QStringList bus;
    for (const Sensor &s : kSensors)
        bus << QStringLiteral("%1:%2:0:0").arg(s.text).arg(s.offset, 0, 'g', 17);
    QVERIFY(m_sim.control(QStringLiteral("onewire ") + bus.join(QLatin1Char(';'))));
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReference)));
    m_rig.build();
    QVERIFY(ModelGrDisplay::instance() && ModelGrResults::instance());
    QVERIFY(m_rig.connectTcp(m_sim.port()));
    ModelGrConfig *config = ModelGrConfig::instance();
    config->pointsCount->setValue(3);
    for (int i = 0; i < 3; ++i)
        config->points[i]->setValue(kReference + 10 * i);
}

void TestGradNameChooser::cleanupTestCase()
{
    m_rig.destroyWindow();
    QVERIFY(m_sim.healthy());
}

// Before every read of the name list the other client chooses the next name:
// each place reads the next place's name, the same on every read. The run's
// start reads the list too: it does not start on names it cannot trust.
void TestGradNameChooser::namesReadUnderAMovedChooser()
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    QVERIFY(tab);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QVERIFY(m_sim.control(QStringLiteral("chooser move -1 1422")));
    QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) && tab->button(0)->isEnabled(), 30000);

    // Every poll from the start: a row shows no value or its own sensor's.
    QString wrong;
    int polls = 0;
    const QMetaObject::Connection watch =
        connect(ModelChannels::instance(), &ModelChannels::signalDataUpdate, this, [&] {
            ++polls;
            const int p = display->currentPoint();
            for (int r = 1; p >= 0 && r < display->rowCount(); ++r) {
                const GrDisplayRow *row = display->row(r);
                const GrReading &live = row->cells.at(p).live;
                const Sensor *own = bySerial(row->name);
                if (live.state == 0 && (!own || std::fabs(live.value - (kReference + own->offset)) > 1e-9))
                    wrong += QStringLiteral("%1 shows %2\n").arg(row->name).arg(live.value, 0, 'g', 17);
            }
        });
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    tab->button(0)->click();
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actGraduationStart), 30000));
    QVERIFY(TestSupport::waitFor([&] { return polls >= 6; }, 60000));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // The calibrator counts as shared, said once in the status bar; the run did
    // not start.
    QVERIFY(DeviceNavu::instance()->isSharedPolling());
    const QString shared =
        QStringLiteral("Калибратор опрашивает другая программа: показания 1-Wire сенсоров не "
                       "принимаются до перезапуска программы");
    QCOMPARE(m_rig.window->hStatusBar()->noteLabel()->text(), shared);
    QVERIFY(tab->button(0) && !tab->button(1));
    // The refusal names its cause too.
    QVERIFY(m_rig.waitForMessage(QStringLiteral("Ошибка запуска режима градуировки!\n") + shared));

    // The other client gone, the run starts; the calibrator stays shared: every
    // row shows no link and "Принять" takes nothing.
    QVERIFY(m_sim.control(QStringLiteral("chooser keep")));
    QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) && tab->button(0)->isEnabled(), 30000);
    ModalAnswer answers;
    answers.answer({QStringLiteral("Оставить")});
    tab->button(0)->click();
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actGraduationRead), 30000));
    QTRY_VERIFY_WITH_TIMEOUT(tab->button(1) != nullptr, 30000);
    QCOMPARE(display->rowCount(), 4);
    for (int r = 1; r < 4; ++r)
        QCOMPARE(display->row(r)->name, kSensors[r - 1].serial);
    polls = 0;
    QVERIFY(TestSupport::waitFor([&] { return polls >= 3; }, 60000));
    disconnect(watch);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const int p = display->currentPoint();
    QVERIFY(p >= 0);
    for (int r = 1; r < 4; ++r)
        QCOMPARE(display->index(r, p + 1).data().toString(), QStringLiteral("Нет связи"));
    m_rig.messages.clear();
    QVERIFY(!display->acceptPoint());
    QVERIFY(!display->isTaken(p));
    QCOMPARE(m_rig.messages.filter(QStringLiteral("Точка не принята")).size(), 1);
    for (const GrResultRow &row : ModelGrResults::instance()->rows())
        for (const GrResultPoint &point : row.points)
            QVERIFY(!point.measured);
    QCOMPARE(m_rig.window->hStatusBar()->noteLabel()->text(), shared);
}

QTEST_MAIN(TestGradNameChooser)
#include "tst_grad_namechooser.moc"
