// A terminate request while a box waits for the user (the message of a reproduced value the
// calibrator did not take): the box takes its answer, the window closes as its close does, and
// what could not be done is said on standard error. The request is the process's last act, so
// this program holds this one case.

#include "app/WindowRig.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/HParameter.h"
#include "framework/TerminationGuard.h"
#include "support/StandardErrorCapture.h"

#include <QMessageBox>
#include <QTcpSocket>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Registers of the simulator over Modbus TCP, framed here (MBAP header, function 3 or 4).
QVector<quint16> readRegisters(quint16 port, int function, int first, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request;
    const char header[] = {0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01};
    request.append(header, sizeof header);
    request.append(char(function));
    request.append(char(first >> 8)).append(char(first & 0xFF));
    request.append(char(count >> 8)).append(char(count & 0xFF));
    socket.write(request);
    if (!socket.waitForBytesWritten(5000))
        return {};
    QByteArray answer;
    while (answer.size() < 9 + 2 * count) {
        if (!socket.waitForReadyRead(5000))
            return {};
        answer.append(socket.readAll());
    }
    if (answer.at(7) != char(function) || uchar(answer.at(8)) != 2 * count)
        return {};
    QVector<quint16> out;
    for (int i = 0; i < count; ++i)
        out.append(quint16(uchar(answer.at(9 + 2 * i)) << 8 | uchar(answer.at(10 + 2 * i))));
    return out;
}

double reproducedValue(quint16 port)
{
    const QVector<quint16> regs = readRegisters(port, 3, 119, 4);
    if (regs.size() != 4)
        return std::nan("");
    quint64 bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 16 | regs.at(k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

class TestTerminate : public QObject {
    Q_OBJECT

private slots:
    void terminateWithABoxOpen()
    {
        Timing::setScale(0.05);
        NavuSimProcess sim;
        QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("6")}));
        WindowRig rig;
        UserMessage::setHandler({}); // the program's own boxes
        MainWindow *w = rig.build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(MainWindow::endOnTerminateRequest(w));
        QVERIFY(rig.connectTcp(sim.port()));
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 20000);
        SettingsChPrime *prime = ModelControl::instance()->chPrime();
        prime->prValueEmul->setValue(12.5);
        SettingsChPrime::sendEmulValue();
        QTRY_COMPARE_WITH_TIMEOUT(reproducedValue(sim.port()), 12.5, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 20000);

        // The calibrator takes no write any more: the next value fails with a box, and the
        // request comes while it waits.
        QVERIFY(sim.control(QStringLiteral("silence -1 16")));
        QString boxText;
        QElapsedTimer clock; // from the request on
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !boxText.isEmpty())
                return;
            boxText = box->text();
            clock.start();
            ::kill(::getpid(), SIGTERM);
        });
        watch.start();
        TestSupport::StandardErrorCapture errors;
        prime->prValueEmul->setValue(40);
        SettingsChPrime::sendEmulValue();
        QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2 && !w->isVisible(), 60000);
        const qint64 tookMs = clock.elapsed();
        TerminationGuard::finished();
        watch.stop();
        const QString said = errors.text();
        QVERIFY2(tookMs < MainWindow::terminationBoundMs(), qPrintable(QString::number(tookMs)));
        QVERIFY2(boxText.startsWith(QStringLiteral("Ошибка записи воспроизводимого значения")),
                 qPrintable(boxText));
        QVERIFY(!QApplication::activeModalWidget());
        // The box's word and the calibrator's state, on standard error.
        QVERIFY2(said.contains(boxText), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Не удалось вывести калибратор из режима воспроизведения")),
                 qPrintable(said));
        QVERIFY(sim.control(QStringLiteral("clear")));
        const QVector<quint16> mode = readRegisters(sim.port(), 4, 0, 1);
        QCOMPARE(mode, QVector<quint16>{6});
        QCOMPARE(reproducedValue(sim.port()), 12.5);
        rig.destroyWindow();
    }
};

QTEST_MAIN(TestTerminate)
#include "tst_terminate.moc"
