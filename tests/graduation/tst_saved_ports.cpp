// The serial ports chosen in the workstation across its starts (the main
// window built, closed and built again with the ports the system lists in
// NAVU_SERIAL_PORTS): a port absent at one start stays saved under its name,
// is shown as absent meanwhile (the calibrator's link and the MTX meter show it
// by its name, marked, and refuse a connect naming it), and is chosen again once
// it is back. Every
// port list whose choice is saved: the calibrator's link, the MTX meter, the
// KR70 comparator and the reference calibrator of the automatic calibration.

#include "GradHome.h"
#include "app/WindowRig.h"
#include "calibration/FlukeHandler.h"
#include "calibration/TabCalibration.h"
#include "framework/Settings.h"
#include "graduation/GraduationLayer.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGraduation.h"

#include <QSettings>
#include <QtTest>

class TestSavedPorts : public QObject {
    Q_OBJECT

    WindowRig rig;
    QTemporaryDir ports;

    QString adapter() const { return ports.filePath(QStringLiteral("ttyUSB0")); }
    QString builtIn() const { return ports.filePath(QStringLiteral("ttyS0")); }

    // Starts the workstation with the ports the system reports.
    void start(const QStringList &listed)
    {
        qputenv("NAVU_SERIAL_PORTS", listed.join(QLatin1Char(';')).toUtf8());
        rig.build();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    }

    // Closes the workstation as the user does; it saves its files.
    void close()
    {
        rig.window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.window->isVisible(), 30000);
        rig.destroyWindow();
    }

    FlukeHandler *calibrationHandler() const
    {
        auto *page = rig.window->findChild<TabCalibration *>();
        return page ? page->handler() : nullptr;
    }

    // The port parameter of a list, after the page that shows it refreshed it.
    ParameterEnum *portOf(const QString &list)
    {
        if (list == QLatin1String("calibrator link"))
            return Settings::instance()->prModbusRtuPort;
        if (list == QLatin1String("meter")) {
            auto *tab = rig.window->findChild<TabGraduation *>();
            return tab ? tab->meterHandler()->port() : nullptr;
        }
        FlukeHandler *handler = calibrationHandler();
        if (!handler)
            return nullptr;
        handler->updatePorts();
        return list == QLatin1String("comparator") ? handler->prDeviceMk70Port
                                                   : handler->prDeviceNavu7700Port;
    }

    // The name saved for a list, read from its file.
    QString savedName(const QString &file, const QString &key) const
    {
        const QString path = QFileInfo(rig.confPath()).dir().filePath(file);
        return QSettings(path, QSettings::IniFormat).value(key).toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ports.isValid());
        Timing::setScale(0.02);
        qputenv("NAVU_TIME_SCALE", "0.02");
        StartOptions::instance().onewiregrad = true;
        StartOptions::instance().calibration = true;
        TabCalibration::registerInMainWindow();
        GraduationLayer::registerInMainWindow();
    }

    // Each case starts from no saved files.
    void init()
    {
        const QDir folder = QFileInfo(rig.confPath()).dir();
        for (const QString &file : {QStringLiteral("conf.ini"), QStringLiteral("grad.ini")})
            QFile::remove(folder.filePath(file));
    }

    void absentPortStaysSaved_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::newRow("calibrator link") << QStringLiteral("calibrator link") << QStringLiteral("conf.ini")
                                         << QStringLiteral("SETTINGS/prModbusRtuPortName");
        QTest::newRow("meter") << QStringLiteral("meter") << QStringLiteral("conf.ini")
                               << QStringLiteral("SPEC/prMtxPortName");
        QTest::newRow("comparator") << QStringLiteral("comparator") << QStringLiteral("grad.ini")
                                    << QStringLiteral("COMMON/prDeviceMk70PortName");
        QTest::newRow("reference calibrator")
            << QStringLiteral("reference calibrator") << QStringLiteral("grad.ini")
            << QStringLiteral("COMMON/prDeviceNavu7700PortName");
    }
    void absentPortStaysSaved()
    {
        QFETCH(QString, list);
        QFETCH(QString, file);
        QFETCH(QString, key);

        // First start: the adapter is there and is chosen.
        start({builtIn(), adapter()});
        ParameterEnum *port = portOf(list);
        QVERIFY(port);
        bool chosen = false;
        for (const EnumItem &item : port->itemList()) {
            if (item.text == adapter()) {
                port->setValue(item.code);
                chosen = true;
            }
        }
        QVERIFY(chosen);
        if (FlukeHandler *handler = calibrationHandler())
            handler->onParameterChange();
        close();
        QCOMPARE(savedName(file, key), adapter());

        // A start without the adapter, closed without touching the field (but
        // with another setting of the same file changed, so that it is saved).
        start({builtIn()});
        port = portOf(list);
        QVERIFY(port);
        QVERIFY(port->toString() != builtIn());
        if (list == QLatin1String("meter") || list == QLatin1String("calibrator link")) {
            // Shown by its name, marked absent; a connect names it.
            QCOMPARE(port->toString(), Settings::absentPortText(adapter()));
            QCOMPARE(Settings::chosenPortName(port), adapter());
            rig.messages.clear();
            if (list == QLatin1String("meter")) {
                QVERIFY(!rig.window->findChild<TabGraduation *>()->meterHandler()->isPortSelected());
            } else {
                Settings *settings = Settings::instance();
                const uchar mode = settings->prModbusMode->value();
                settings->prModbusMode->setValue(1);
                QVERIFY(!settings->checkPortSelected());
                settings->prModbusMode->setValue(mode);
            }
            QCOMPARE(rig.messages, QStringList{QStringLiteral("Порт %1 не найден").arg(adapter())});
        } else {
            QVERIFY2(!port->hasValidValue(), qPrintable(port->toString()));
        }
        if (FlukeHandler *handler = calibrationHandler())
            handler->onParameterChange();
        close();
        QCOMPARE(savedName(file, key), adapter());

        // The adapter is back: it is the chosen port again.
        start({builtIn(), adapter()});
        port = portOf(list);
        QVERIFY(port);
        QCOMPARE(port->toString(), adapter());
        close();
    }
};

QTEST_MAIN(TestSavedPorts)
#include "tst_saved_ports.moc"
