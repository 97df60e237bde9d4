// The device settings model over the device settings blocks H17..26 and H768..821.

#include "device/PageRig.h"

#include <QColor>
#include <QtTest>

// Checks both directions: registers through readFromRegisters() into the parameters and on to the
// rows, and parameters through writeToRegisters() back into the registers. The row list follows
// the parameters only after rebuildRows(), so tests that look at rows call it last.
class TestModelSettings : public QObject {
    Q_OBJECT

private:
    PageRig *m_rig = nullptr;

    // One model serves the whole run and keeps its parameter values between tests.
    static ModelSettings *model() { return ModelSettings::instance(); }
    // Index 0 is register 17 here and register 768 in s2(), hence the subtractions from the
    // address further down.
    static RegisterBlock &s1() { return PageRig::device()->blockSettings; }
    static RegisterBlock &s2() { return PageRig::device()->blockSettings2; }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << model()->data(model()->index(r, 0)).toString();
        return out;
    }
    // Returned by value, so the snapshot stays as it was when the block is written later.
    static QVector<quint16> image(const RegisterBlock &b) { return b.registers(); }
    // Gives the value of the first row with this caption. The marker for a missing row differs
    // from an empty text, which is a legitimate value of the caption row.
    QString valueOf(const QString &name) const
    {
        for (int r = 0; r < model()->rowCount(); ++r) {
            if (model()->data(model()->index(r, 0)).toString() == name)
                return model()->data(model()->index(r, 1)).toString();
        }
        return QStringLiteral("<no row>");
    }

private slots:
    void initTestCase() { m_rig = new PageRig; }
    void cleanupTestCase() { delete m_rig; }
    // Clears the registers but not the model's parameters; a test that needs both in step calls
    // readFromRegisters() itself.
    void init()
    {
        s1().clear();
        s2().clear();
        PageRig::device()->setConnected(true);
    }

    void shownRows()
    {
        PageRig::device()->setConnected(false);
        model()->rebuildRows();
        QCOMPARE(model()->rowCount(), 0);
        PageRig::device()->setConnected(true);
        // The cleared block reads as dimming off, which hides the two dimming rows and leaves
        // twelve.
        model()->readFromRegisters();
        model()->rebuildRows();
        const QStringList twelve = {"Яркость",
                                    "Понижение яркости",
                                    "Автовыключение",
                                    "Стиль",
                                    "Кол-во аппаратных усреднений",
                                    "Кол-во программных усреднений",
                                    "Термокомпенсация",
                                    "Звуковой сигнал",
                                    "Поверка НАВУ",
                                    "Напоминание о поверке",
                                    "Дата следующей поверки",
                                    "Регистрационный номер эталона"};
        QCOMPARE(names(), twelve);
        model()->prDimming->setValue(1);
        model()->rebuildRows();
        QStringList fourteen = twelve;
        // Both inserts go to position 2, so the second pushes the first to 3: the dimmed level
        // comes before the delay.
        fourteen.insert(2, QStringLiteral("Время понижения яркости"));
        fourteen.insert(2, QStringLiteral("Значение пониженной яркости"));
        QCOMPARE(names(), fourteen);
    }

    // Register values as the model reads them: codes taken as they are, counts and durations clamped.
    void readsTheRegisters_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The expected text is the whole cell, so it also shows whether the held value is
        // mentioned.
        QTest::newRow("brightness 100 %") << 17 << 8 << "Яркость"
                                          << "100 %";
        // A code with no matching item is shown in brackets and is not treated as clamped, so the
        // text has no remark about the calibrator.
        QTest::newRow("code without item") << 17 << 9 << "Яркость"
                                           << "[9]";
        // The code in the low byte, the whole register held and marked as held numbers are.
        QTest::newRow("code in the low byte") << 22 << 0x0102 << "Автовыключение"
                                              << "30 минут (в калибраторе [258])";
        // A count outside its limits shows the limit and what the calibrator holds.
        QTest::newRow("hardware averages clamped") << 23 << 25 << "Кол-во аппаратных усреднений"
                                                   << "20 (в калибраторе 25)";
        QTest::newRow("software averages clamped") << 24 << 0 << "Кол-во программных усреднений"
                                                   << "1 (в калибраторе 0)";
        QTest::newRow("software averages in limits") << 24 << 10 << "Кол-во программных усреднений"
                                                     << "10";
        QTest::newRow("beeper on") << 26 << 1 << "Звуковой сигнал"
                                   << "ВКЛ";
    }
    void readsTheRegisters()
    {
        QFETCH(int, address);
        QFETCH(int, raw);
        QFETCH(QString, name);
        QFETCH(QString, text);
        s1().setData(address - 17, quint16(raw));
        model()->readFromRegisters();
        model()->rebuildRows();
        QCOMPARE(valueOf(name), text);
        // Every held value in the same colour.
        for (int r = 0; r < model()->rowCount(); ++r) {
            // Both sides are bools, so the check works in both directions: red with the remark,
            // and not red without it.
            if (model()->data(model()->index(r, 0)).toString() == name)
                QCOMPARE(model()->data(model()->index(r, 1), Qt::ForegroundRole).value<QColor>() ==
                             QColor(Qt::red),
                         text.contains(QStringLiteral("(в калибраторе")));
        }
    }

    void dimmingDelayIsClamped_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QTime>("time");
        // Seconds sit in the high byte and minutes in the low one. 5 s is raised to 10 s, and the
        // 70 minutes of the next row are cut to one hour. The parentheses keep the shift apart
        // from the streaming operator.
        QTest::newRow("5 s") << (5 << 8) << QTime(0, 0, 10);
        QTest::newRow("1 h 10 min") << 70 << QTime(1, 0, 0);
        QTest::newRow("5 min 30 s") << (30 << 8 | 5) << QTime(0, 5, 30);
    }
    void dimmingDelayIsClamped()
    {
        QFETCH(int, raw);
        QFETCH(QTime, time);
        s1().setData(20 - 17, quint16(raw));
        model()->readFromRegisters();
        QCOMPARE(model()->prDimmingDelay->value(), time);
    }

    // A write leaves a value held outside its limits as the calibrator holds
    // it, unless the user gave the parameter another value.
    void writeKeepsValuesHeldOutsideLimits_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("held");
        // -1 means that the user leaves the parameter alone; any other number is set as the user's
        // value.
        QTest::addColumn<int>("edited");
        QTest::addColumn<int>("written");
        QTest::newRow("software averages 0 kept") << 24 << 0 << -1 << 0;
        QTest::newRow("software averages 0, user's 3") << 24 << 0 << 3 << 3;
        QTest::newRow("hardware averages 25 kept") << 23 << 25 << -1 << 25;
        QTest::newRow("hardware averages 4, user's 9") << 23 << 4 << 9 << 9;
        QTest::newRow("dimming delay 5 s kept") << 20 << (5 << 8) << -1 << (5 << 8);
    }
    void writeKeepsValuesHeldOutsideLimits()
    {
        QFETCH(int, address);
        QFETCH(int, held);
        QFETCH(int, edited);
        QFETCH(int, written);
        s1().setData(address - 17, quint16(held));
        model()->readFromRegisters();
        // Used only when a value is edited. The dimming delay row has -1, so the software averages
        // picked for it here stay untouched.
        ParameterInt *p = address == 23 ? model()->prHardwareAverages : model()->prSoftwareAverages;
        if (edited >= 0)
            p->setValue(edited);
        // Another setting changed, then the whole block written.
        model()->prBeeper->setValue(1);
        model()->writeToRegisters();
        QCOMPARE(int(s1().data(address - 17)), written);
        // The beeper's new value proves that the block was really written, so a kept value is not
        // just the result of a write that never happened.
        QCOMPARE(int(s1().data(26 - 17)), 1);
    }

    // List, date and text rows read from registers they cannot give back (a
    // code with a high byte or without an item, an invalid date, a text in
    // another layout) write them back as read until the user gives them a value.
    void untouchedRowsWriteTheirRegistersBack_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<int>>("registers");
        QTest::addColumn<QString>("name");
        QTest::newRow("list code with a high byte")
            << 17 << QList<int>{0x0102} << QStringLiteral("brightness");
        QTest::newRow("list code without an item") << 21 << QList<int>{250} << QStringLiteral("style");
        QTest::newRow("reminder with a high byte") << 768 << QList<int>{0x0101} << QStringLiteral("reminder");
        // The second register holds the day in the high byte and the month in the low one: 0x20 is
        // day 32 and 0x40 month 64.
        QTest::newRow("invalid date") << 769 << QList<int>{2027, 0x2040} << QStringLiteral("date");
        // The model's own layout has one character per register, so this text cannot be rebuilt
        // from what was read.
        QTest::newRow("text of two bytes a register")
            << 771 << QList<int>{0x4142, 0, 0x4344, 0x4546} << QStringLiteral("text");
    }
    void untouchedRowsWriteTheirRegistersBack()
    {
        QFETCH(int, address);
        QFETCH(QList<int>, registers);
        QFETCH(QString, name);
        RegisterBlock &block = address < 768 ? s1() : s2();
        for (int i = 0; i < registers.size(); ++i)
            block.setData(address - block.start() + i, quint16(registers.at(i)));
        // Both blocks are compared whole, so an untouched write must not disturb neighbouring
        // registers either.
        const QVector<quint16> before1 = image(s1()), before2 = image(s2());
        model()->readFromRegisters();
        model()->writeToRegisters();
        QCOMPARE(image(s1()), before1);
        QCOMPARE(image(s2()), before2);

        // The user's value, even the one shown, is written in the calibrator's layout.
        HParameter *p = name == QLatin1String("brightness") ? static_cast<HParameter *>(model()->prBrightness)
                        : name == QLatin1String("style")    ? model()->prStyle
                        : name == QLatin1String("reminder") ? model()->prVerificationReminder
                        : name == QLatin1String("date")
                            ? static_cast<HParameter *>(model()->prNextVerification)
                            : model()->prReferenceNumber;
        // The held date is invalid and the held style has no item, so these two are given a proper
        // value first. The others keep the value already shown.
        if (p == model()->prNextVerification)
            model()->prNextVerification->setValue(QDate(2027, 3, 15));
        if (p == model()->prStyle)
            model()->prStyle->setValue(1);
        model()->rebuildRows();
        int row = -1;
        for (int r = 0; r < model()->rowCount(); ++r) {
            // The model hands out the parameter behind a row as a plain pointer, which finds the
            // row without depending on its caption.
            if (model()->data(model()->index(r, 1), ParameterRole).value<void *>() == p)
                row = r;
        }
        QVERIFY(row >= 0);
        // Marks the parameter as given by the user without changing its value. For brightness,
        // reminder and text this mark alone ends the write-back of the old registers.
        QVERIFY(model()->setData(model()->index(row, 1), true, EditedRole));
        model()->writeToRegisters();
        const int i = address - block.start();
        // 0x0102 was shown as item 2, and now that it counts as the user's choice it is written
        // without the high byte.
        if (name == QLatin1String("brightness"))
            QCOMPARE(int(block.data(i)), 2);
        else if (name == QLatin1String("style"))
            QCOMPARE(int(block.data(i)), 1);
        else if (name == QLatin1String("reminder"))
            QCOMPARE(int(block.data(i)), 1);
        else if (name == QLatin1String("date"))
            QCOMPARE(block.dataDate(i), QDate(2027, 3, 15));
        else
            QCOMPARE((QList<int>{block.data(i), block.data(i + 1), block.data(i + 2), block.data(i + 3)}),
                     (QList<int>{'B', 'A', 0, 0}));
    }

    void verificationCaptionRow()
    {
        model()->readFromRegisters();
        model()->rebuildRows();
        const int row = names().indexOf(QStringLiteral("Поверка НАВУ"));
        QVERIFY(row >= 0);
        const QModelIndex value = model()->index(row, 1);
        QCOMPARE(model()->data(value).toString(), QString());
        QCOMPARE(model()->data(value, Qt::BackgroundRole).value<QColor>(), QColor(QStringLiteral("#edf1eb")));
        // An ordinary row has no background, so the colour sets the caption row apart.
        QVERIFY(!model()->data(model()->index(0, 1), Qt::BackgroundRole).isValid());
        QCOMPARE(model()->data(value, Qt::UserRole).value<void *>(),
                 static_cast<void *>(model()->prVerificationCaption));
    }

    // Every setting goes into its registers in the calibrator's layout.
    void writesTheRegisters()
    {
        // Nothing is read first: the values set here must reach the registers whatever the model
        // held before.
        ModelSettings *m = model();
        m->prBrightness->setValue(6);
        m->prDimming->setValue(1);
        m->prDimmedLevel->setValue(2);
        m->prDimmingDelay->setValue(QTime(0, 5, 30));
        m->prStyle->setValue(5);
        m->prAutoOff->setValue(3);
        m->prHardwareAverages->setValue(12);
        m->prSoftwareAverages->setValue(7);
        m->prThermocompensation->setValue(1);
        m->prBeeper->setValue(1);
        m->prVerificationReminder->setValue(1);
        m->prNextVerification->setValue(QDate(2027, 3, 15));
        m->prReferenceNumber->setString(QStringLiteral("РЭ-17"));
        m->writeToRegisters();
        // Listed by register, 17 to 26, which is not the order of the rows: style comes before
        // automatic switch-off here. The delay of 5 min 30 s is 30 * 256 + 5 = 7685.
        const QList<quint16> expected = {6, 1, 2, quint16(30 << 8 | 5), 5, 3, 12, 7, 1, 1};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(s1().data(i), expected.at(i));
        QCOMPARE(s2().data(0), quint16(1));
        QCOMPARE(s2().data(1), quint16(2027));
        // The year has a register of its own; day 15 and month 3 share the next one as 15 * 256 +
        // 3 = 3843.
        QCOMPARE(s2().data(2), quint16(15 << 8 | 3));
        // "РЭ-17": two-byte UTF-8 characters, first byte low.
        QCOMPARE(s2().data(3), quint16(0xA0 << 8 | 0xD0));
        QCOMPARE(s2().data(4), quint16(0xAD << 8 | 0xD0));
        // An ASCII character takes one byte, so the high byte of its register stays zero.
        QCOMPARE(s2().data(5), quint16('-'));
        QCOMPARE(s2().data(7), quint16('7'));
        QCOMPARE(s2().data(8), quint16(0));
        // Offset 53 is register 821, the last one of the block.
        QCOMPARE(s2().data(53), quint16(0));
    }
};

QTEST_MAIN(TestModelSettings)
#include "tst_ModelSettings.moc"
