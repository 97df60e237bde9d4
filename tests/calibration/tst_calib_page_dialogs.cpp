// The reference dialogs of the automatic procedures: which rows show for the
// controller's settings, edits reaching the controller at once, and what
// closes them.

#include "calibration/DialogCalibAutoMeas.h"
#include "calibration/FlukeHandler.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/Timing.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The captions of the rows shown, in order, without the closing colon.
QStringList shownRows(const DialogCalibAutoMeas &dialog, const QList<HParameter *> &params)
{
    // Params are walked in the caller's order and a parameter without a field is skipped, so the
    // result tells which rows are visible, not how the dialog lays them out.
    QStringList names;
    for (HParameter *p : params) {
        PrField *f = dialog.fieldOf(p);
        if (f && dialog.isRowVisible(f)) {
            // isHidden() reads the label's own flag; isVisible() would be false for every label
            // here, since the row tests never show the dialog.
            QLabel *label = dialog.rowLabel(f);
            // A row must hide its caption together with its editor; this one-item list matches no
            // expected set, so the caller's comparison fails and prints the reason.
            if (!label || label->isHidden())
                return {QStringLiteral("label and editor differ")};
            // The last character is cut whatever it is: "IP:" becomes "IP".
            names << label->text().chopped(1);
        }
    }
    return names;
}

// Picks the item with that code in a field's list editor, as the operator would.
void pick(PrField *field, int code)
{
    auto *combo = field->findChild<QComboBox *>();
    // A failed check here returns from the helper alone; the calling test goes on, though it is
    // already marked as failed.
    QVERIFY(combo);
    // The cast is unchecked, so the field passed in must edit a ParameterEnum.
    auto *p = static_cast<ParameterEnum *>(field->editor()->parameter());
    // An item's position need not be its code, so the items are tried from the top until the
    // parameter holds the code. The items passed on the way are applied too, and the dialog reacts
    // to each of them.
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        QCoreApplication::processEvents();
        if (p->value() == code)
            break;
    }
    // With no item of that code the loop ends on the last one, and the mismatch shows here.
    QCOMPARE(int(p->value()), code);
    QCoreApplication::processEvents();
}

} // namespace

// Each test builds its own FlukeHandler, so parameter values and the changed flag do not carry
// from one test to the next; GlobalTexts and Settings are shared by the whole process.
class TestCalibPageDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        GlobalTexts::create();
    }

    // The comparator's and the auxiliary calibrator's ports: of ports whose
    // names share their digits the one chosen is opened, and "grad.ini" keeps
    // it by its name.
    void portsSharingDigits()
    {
        QTemporaryDir dir;
        // The three names all have 0 as their only digit, so a code made from the digits alone
        // would be the same for all of them.
        const QStringList names{dir.filePath(QStringLiteral("ttyS0")), dir.filePath(QStringLiteral("ttyUSB0")),
                                dir.filePath(QStringLiteral("ttyACM0"))};
        Settings::create(this);
        Settings::instance()->prModbusMode->setValue(0); // the calibrator on Ethernet: every port listed
        Settings::instance()->setUserPorts(names);
        // Finds a port's code by its full name, or -1 when it is not listed. The comparator's list
        // serves for both parameters, and the toString() checks below fail if the auxiliary's list
        // were numbered differently.
        auto codeOf = [](FlukeHandler &h, const QString &name) {
            for (const EnumItem &item : h.prDeviceMk70Port->itemList())
                if (item.text == name)
                    return int(item.code);
            return -1;
        };
        FlukeHandler h;
        h.updatePorts();
        // Each port takes each role once: ttyS0 with ttyUSB0, ttyUSB0 with ttyACM0, then ttyACM0
        // with ttyS0.
        for (int i = 0; i < 3; ++i) {
            const QString comparator = names.at(i);
            const QString auxiliary = names.at((i + 1) % 3);
            QVERIFY(codeOf(h, comparator) >= 0);
            h.prDeviceMk70Port->setValue(uchar(codeOf(h, comparator)));
            h.prDeviceNavu7700Port->setValue(uchar(codeOf(h, auxiliary)));
            QCOMPARE(h.prDeviceMk70Port->toString(), comparator);
            QCOMPARE(h.prDeviceNavu7700Port->toString(), auxiliary);

            const QString path = dir.filePath(QStringLiteral("grad.ini"));
            ConfiguratorBackendDirect save;
            save.open(true, path);
            h.exchangeSettings(&save);
            // The file has to be complete before the second handler reads it back through the same
            // exchangeSettings().
            QVERIFY(save.close());
            FlukeHandler restarted;
            restarted.updatePorts();
            // Set to the other port first, so that the comparator's name found after loading can
            // only have come from the file.
            restarted.prDeviceMk70Port->setValue(uchar(codeOf(restarted, auxiliary)));
            ConfiguratorBackendDirect load;
            load.open(false, path);
            restarted.exchangeSettings(&load);
            load.close();
            QCOMPARE(restarted.prDeviceMk70Port->toString(), comparator);
            QCOMPARE(restarted.prDeviceNavu7700Port->toString(), auxiliary);
        }
        // Settings outlives this test, so the port list is emptied again.
        Settings::instance()->setUserPorts({});
    }

    // Voltage stages: the rows follow how the voltage is set and the link.
    void voltageRows_data()
    {
        QTest::addColumn<int>("source");
        // 0 is Ethernet and 1 is USB. The link matters only with source 2: the first two rows pass
        // 1 and still expect no link row.
        QTest::addColumn<int>("connection");
        QTest::addColumn<QStringList>("rows");
        const QString mode = QStringLiteral("Режим установки напряжения");
        QTest::newRow("by hand") << 0 << 1 << QStringList{mode};
        QTest::newRow("comparator") << 1 << 1 << QStringList{mode, QStringLiteral("Порт КР70")};
        QTest::newRow("auxiliary over USB")
            << 2 << 1
            << QStringList{mode, QStringLiteral("Тип подключения"), QStringLiteral("Порт НАВУ-7700")};
        QTest::newRow("auxiliary over Ethernet")
            << 2 << 0 << QStringList{mode, QStringLiteral("Тип подключения"), QStringLiteral("IP")};
    }
    void voltageRows()
    {
        QFETCH(int, source);
        QFETCH(int, connection);
        QFETCH(QStringList, rows);
        FlukeHandler h;
        // Both values are set before the dialog is built, so this checks the rows it opens with,
        // not its reaction to an edit.
        h.prMeasUEmulMode->setValue(uchar(source));
        h.prDeviceNavu7700Mode->setValue(uchar(connection));
        DialogCalibAutoMeasMv dialog(&h);
        const QList<HParameter *> params{h.prMeasUEmulMode, h.prDeviceMk70Port, h.prDeviceNavu7700Mode,
                                         h.prDeviceNavu7700TcpIp, h.prDeviceNavu7700Port};
        QCOMPARE(shownRows(dialog, params), rows);
        // The reference resistor has no field at all in this dialog, as opposed to a hidden one.
        QVERIFY(!dialog.fieldOf(h.prFlukeCurrentReffR));
        // Neither setting the values from code nor opening this dialog counts as a change.
        QVERIFY(!h.settingsChanged.load());
    }

    // Switching the source and the link in the dialog moves the rows and marks the settings changed.
    void voltageRowsFollowEdits()
    {
        FlukeHandler h;
        h.prMeasUEmulMode->setValue(1);
        h.prDeviceNavu7700Mode->setValue(1);
        DialogCalibAutoMeasMv dialog(&h);
        const QList<HParameter *> params{h.prMeasUEmulMode, h.prDeviceMk70Port, h.prDeviceNavu7700Mode,
                                         h.prDeviceNavu7700TcpIp, h.prDeviceNavu7700Port};
        pick(dialog.fieldOf(h.prMeasUEmulMode), 2);
        // The controller has the new value while the dialog is still open, with nothing accepted.
        QCOMPARE(int(h.prMeasUEmulMode->value()), 2);
        QCOMPARE(shownRows(dialog, params),
                 (QStringList{QStringLiteral("Режим установки напряжения"), QStringLiteral("Тип подключения"),
                              QStringLiteral("Порт НАВУ-7700")}));
        QVERIFY(h.settingsChanged.load());
        // The source stays 2, so only the last row changes, from the port to the IP address.
        pick(dialog.fieldOf(h.prDeviceNavu7700Mode), 0);
        QCOMPARE(shownRows(dialog, params),
                 (QStringList{QStringLiteral("Режим установки напряжения"), QStringLiteral("Тип подключения"),
                              QStringLiteral("IP")}));
    }

    // Current stages: the resistor row always, the range only with the auxiliary calibrator.
    void currentRows()
    {
        FlukeHandler h;
        h.prMeasUEmulMode->setValue(1);
        DialogCalibAutoMeasMa dialog(&h);
        const QList<HParameter *> params{h.prFlukeCurrentReffR,      h.prMeasUEmulMode,
                                         h.prDeviceMk70Port,         h.prDeviceNavu7700Mode,
                                         h.prDeviceNavu7700TcpIp,    h.prDeviceNavu7700Port,
                                         h.prDeviceNavu7700EmulIMode};
        QCOMPARE(shownRows(dialog, params),
                 (QStringList{QStringLiteral("Опорное значение сопротивления для градуировки тока"),
                              QStringLiteral("Режим установки напряжения"), QStringLiteral("Порт КР70")}));
        pick(dialog.fieldOf(h.prMeasUEmulMode), 2);
        // The range parameter closes the list passed in, so a visible range row has to come last.
        QCOMPARE(shownRows(dialog, params).last(), QStringLiteral("Режим воспроизведения"));
        // The link is not set in this test, so the port row also relies on a new handler starting
        // with USB.
        QVERIFY(shownRows(dialog, params).contains(QStringLiteral("Порт НАВУ-7700")));
    }

    // Resistance stages: as many resistor rows as the count says; opening marks the settings changed.
    void resistorRows()
    {
        FlukeHandler h;
        // A count other than the 10 fields, so the check below tells shown rows from existing
        // ones.
        h.prResPointCount->setValue(6);
        DialogCalibAutoMeasR dialog(&h);
        // Unlike the voltage dialog, this one sets the flag by being built, before any edit.
        QVERIFY(h.settingsChanged.load());
        auto shown = [&] {
            int n = 0;
            for (PrField *f : dialog.resistorFields())
                n += dialog.isRowVisible(f) ? 1 : 0;
            return n;
        };
        // All ten fields exist whatever the count; the count only shows or hides their rows.
        QCOMPARE(dialog.resistorFields().size(), 10);
        QCOMPARE(shown(), 6);
        QCOMPARE(dialog.rowLabel(dialog.resistorFields().at(0))->text(),
                 QStringLiteral("Мера сопротивления 1:"));
        // The count goes up from 6 to 10 and then down to 5, so rows are both revealed and hidden
        // again.
        pick(dialog.countField(), 10);
        QCOMPARE(shown(), 10);
        pick(dialog.countField(), 5);
        QCOMPARE(shown(), 5);
        QVERIFY(dialog.resistorFields().at(0)->minimumWidth() > 50);
    }

    // "Выбрать" accepts; "Отмена", Escape and the window's close reject.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // For the two buttons "how" is the caption to look for; "escape" and "close" are handled
        // apart.
        QTest::newRow("select") << QStringLiteral("Выбрать") << int(QDialog::Accepted);
        QTest::newRow("cancel") << QStringLiteral("Отмена") << int(QDialog::Rejected);
        QTest::newRow("escape") << QStringLiteral("escape") << int(QDialog::Rejected);
        QTest::newRow("close") << QStringLiteral("close") << int(QDialog::Rejected);
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        FlukeHandler h;
        DialogCalibAutoMeasR dialog(&h);
        // exec() blocks, so the closing action is queued beforehand and runs once the dialog's own
        // event loop has started.
        QTimer::singleShot(0, &dialog, [&] {
            if (how == QLatin1String("escape")) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else if (how == QLatin1String("close")) {
                dialog.close();
            } else {
                for (QPushButton *b : dialog.findChildren<QPushButton *>())
                    if (b->text() == how)
                        b->click();
            }
        });
        QCOMPARE(dialog.exec(), result);
    }
};

QTEST_MAIN(TestCalibPageDialogs)
#include "tst_calib_page_dialogs.moc"
