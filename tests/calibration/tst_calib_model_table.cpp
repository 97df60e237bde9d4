// The manual calibration table: its rows, limits, captions and bindings per
// calibration mode, range and temperature step, on a bare register image.

#include "calibration/FlukeHandler.h"
#include "calibration/ModelCalibration.h"
#include "device/DeviceNavu.h"
#include "framework/GlobalTexts.h"
#include "framework/HAbstractTableModel.h"
#include "framework/StyleSet.h"

#include <QtTest>

#include <memory>

// Checks the calibration table model against a device object whose calibration block plays the
// register image. Before each test function and data row init() builds a fresh pair, and cleanup()
// destroys the model first because it was given a pointer to the device. Most tests go through
// select(), which writes a step number into the block, sets mode and range and lets the model
// apply its limits; they then read rows, limits, cell roles or bindings. Rows are compared by
// short keys that named() turns into parameter addresses, so identity and order are tested rather
// than captions. The last test works with the process-wide device and model.
class TestCalibModelTable : public QObject {
    Q_OBJECT

private:
    // Declared before the model, so that member destruction, which runs in reverse order, also
    // takes the model down before its device.
    std::unique_ptr<DeviceNavu> m_device;
    std::unique_ptr<ModelCalibration> m_model;

    // The model's parameters by short names; "step.t", "step.m", "step.r" the
    // values of step s.
    HParameter *named(const QString &key, int s) const
    {
        ModelCalibration &m = *m_model;
        // Built anew on each call because it holds addresses inside the current model, which
        // init() replaces; a static map would point into a destroyed one. A key added here must
        // also go into the list in shownRows() to be found there.
        const QHash<QString, HParameter *> map{
            {"mode", &m.calibrationMode},
            {"range", &m.signalType},
            {"code", &m.code},
            {"offsetCode", &m.offsetCode},
            {"offsetCodeLo", &m.offsetCodeLo},
            {"offsetCodeHi", &m.offsetCodeHi},
            {"valueLo", &m.valueLo},
            {"valueHi", &m.valueHi},
            {"offsetValue", &m.offsetValue},
            {"value", &m.value},
            {"measured", &m.measuredValue},
            {"etalon", &m.etalonValue},
            {"coefficient", &m.coefficient},
            {"reproduced", &m.reproducedValue},
            {"polarity", &m.polarity},
            {"wire", &m.wireResistance},
            {"rep24", &m.reproduction24V},
            {"meas24", &m.measurement24V},
            {"hValues", &m.headerValues},
            {"hReproduction", &m.headerReproduction},
            {"hCoefficients", &m.headerCoefficients},
            {"hBelow", &m.headerBelowTn},
            {"hAbove", &m.headerAboveTn},
            {"hTemperature", &m.headerTemperature},
            {"lowT", &m.coeffLow.temperature},
            {"lowA0", &m.coeffLow.a0},
            {"lowA1", &m.coeffLow.a1},
            {"lowB0", &m.coeffLow.b0},
            {"lowB1", &m.coeffLow.b1},
            {"highA0", &m.coeffHigh.a0},
            {"highA1", &m.coeffHigh.a1},
            {"highB0", &m.coeffHigh.b0},
            {"highB1", &m.coeffHigh.b1},
        };
        // Steps count from 1 in the tests and from 0 in the array: step 4 is steps[3]. For a step
        // of 0 or 7 the test fails and the map lookup below, which holds no "step." key, gives
        // null, so no row can match a step key.
        if (key.startsWith(QLatin1String("step.")) && s >= 1 && s <= 6) {
            ModelCalibration::TemperatureStep &step = m.steps[s - 1];
            // "step." is five characters long, so index 5 is the letter that picks the value; a
            // letter other than 't' and 'm' falls through to the reference.
            const QChar k = key.at(5);
            // The casts to the base pointer fix the type of the whole conditional expression; the
            // last operand converts to it by itself.
            return k == 't'   ? static_cast<HParameter *>(&step.temperature)
                   : k == 'm' ? static_cast<HParameter *>(&step.measurement)
                              : &step.reference;
        }
        return map.value(key, nullptr);
    }

    // Mode and range as the page sets them, with the temperature step in H434.
    void select(int mode, int range, int step)
    {
        // The block is indexed from 0 while its registers are numbered from 336, so H434 is index
        // 98. It is written before the mode and range are applied, because callers read the step
        // rows and the step caption right after this function without a further call.
        m_device->blockCalibration.setData(434 - 336, quint16(step));
        m_model->calibrationMode.setValue(uchar(mode));
        m_model->signalType.setValue(uchar(range));
        // Goes last, since it works from the mode and range just set and may replace a range code
        // that the mode does not have.
        m_model->applyModeLimits();
    }

    // Walks the table from top to bottom and names each row by the first key whose parameter has
    // the same address. The step must be the one given to select(): "step.t" and its kin resolve
    // to that step alone, so rows of another step would come out as "?".
    QStringList shownRows(int step) const
    {
        QStringList keys;
        // The order here does not affect the result, as the table's rows drive the outer loop. A
        // parameter absent from this list shows up as "?", so a new row in the model breaks the
        // comparison instead of vanishing from it.
        const QStringList all{
            "mode",        "range",         "code",          "offsetCode", "offsetCodeLo", "offsetCodeHi",
            "valueLo",     "valueHi",       "offsetValue",   "value",      "measured",     "etalon",
            "coefficient", "reproduced",    "polarity",      "wire",       "rep24",        "meas24",
            "hValues",     "hReproduction", "hCoefficients", "hBelow",     "hAbove",       "hTemperature",
            "lowT",        "lowA0",         "lowA1",         "lowB0",      "lowB1",        "highA0",
            "highA1",      "highB0",        "highB1",        "step.t",     "step.m",       "step.r"};
        for (int row = 0; row < m_model->rowCount(); ++row) {
            HParameter *p = m_model->parameterAt(row);
            QString key = QStringLiteral("?");
            for (const QString &k : all) {
                if (named(k, step) == p) {
                    key = k;
                    break;
                }
            }
            keys << key;
        }
        return keys;
    }

    // Reads through the base class interface, the same index() and data() calls a view makes.
    static QVariant cell(QAbstractItemModel *m, int row, int column, int role)
    {
        return m->data(m->index(row, column), role);
    }

    // Compares addresses and gives -1 for a parameter the present mode does not show. Row numbers
    // change with mode, range and step, so look them up again after each select() rather than
    // keeping them.
    int rowOf(HParameter *p) const
    {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->parameterAt(row) == p)
                return row;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Created once for the whole run, ahead of the first model; init() and cleanup() leave
        // both alone.
        GlobalTexts::create();
        StyleSet::create();
    }
    void init()
    {
        m_device = std::make_unique<DeviceNavu>();
        m_model = std::make_unique<ModelCalibration>(m_device.get());
        // Without an enabled model the row comparisons would find an empty table, as
        // disabledShowsNothing() demonstrates.
        m_model->setEnabled(true);
    }
    void cleanup()
    {
        m_model.reset();
        m_device.reset();
    }

    // The shown rows per mode, range and temperature step.
    void rows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("rows");
        // The thirteen rows that close the table in each known mode, ahead of the step rows. Only
        // the lower coefficient set has a temperature row; the upper one has no "highT" key.
        const QStringList temperature{"hCoefficients", "lowT",   "hBelow",      "lowA0",  "lowA1",
                                      "lowB0",         "lowB1",  "hAbove",      "highA0", "highA1",
                                      "highB0",        "highB1", "hTemperature"};
        // Step 0 means no step rows, so these seven and the thirteen shared ones make the whole
        // table. That is the 20 that disabledShowsNothing() expects for the same mode.
        QTest::newRow("U,I reproduction, I 25 мА, idle")
            << 0 << 2 << 0
            << QStringList{"rep24", "valueLo", "valueHi", "offsetValue", "hValues", "value", "code"} +
                   temperature;
        // Mode 1 alone shows the three offset codes, and its step rows are the temperature and the
        // reference, without the measurement that modes 2 and 4 add.
        QTest::newRow("R reproduction, step 3")
            << 1 << 2 << 3
            << QStringList{"valueLo", "valueHi", "offsetValue", "offsetCodeLo", "offsetCodeHi",
                           "hValues", "value",   "code",        "offsetCode"} +
                   temperature + QStringList{"step.t", "step.r"};
        QTest::newRow("I measurement, I 25 мА, step 4")
            << 2 << 3 << 4
            << QStringList{"meas24", "measured", "etalon",        "coefficient", "hValues",
                           "value",  "code",     "hReproduction", "rep24",       "reproduced"} +
                   temperature + QStringList{"step.t", "step.m", "step.r"};
        // Range 9 puts the polarity row on top; the next case, range 1 in the same mode, differs
        // by that row only.
        QTest::newRow("U,R measurement, R4 500 Ом")
            << 3 << 9 << 0
            << QStringList{"polarity", "measured", "etalon", "coefficient", "hValues", "value", "code"} +
                   temperature;
        QTest::newRow("U,R measurement, U 50 мВ")
            << 3 << 1 << 0
            << QStringList{"measured", "etalon", "coefficient", "hValues", "value", "code"} + temperature;
        QTest::newRow("current for R, step 6")
            << 4 << 1 << 6
            << QStringList{"valueLo", "valueHi", "offsetValue", "hValues", "value", "code"} + temperature +
                   QStringList{"step.t", "step.m", "step.r"};
        // Step 7 lies past the last step, so the table ends at the temperature header just as it
        // does for step 0.
        QTest::newRow("step above 6: no step rows")
            << 4 << 0 << 7
            << QStringList{"valueLo", "valueHi", "offsetValue", "hValues", "value", "code"} + temperature;
        // An unknown mode drops the shared temperature rows too, even though step 2 by itself is
        // valid.
        QTest::newRow("unknown mode") << 7 << 0 << 2 << QStringList();
    }
    void rows()
    {
        QFETCH(int, mode);
        QFETCH(int, range);
        QFETCH(int, step);
        QFETCH(QStringList, rows);
        select(mode, range, step);
        QCOMPARE(shownRows(step), rows);
        // Holds for the unknown mode as well: a table without rows keeps its three columns.
        QCOMPARE(m_model->columnCount(), 3);
    }

    // Disabled, the table is empty whatever the mode; enabled again, the rows return.
    void disabledShowsNothing()
    {
        select(1, 0, 0);
        QVERIFY(m_model->rowCount() > 0);
        // setEnabled() is followed by rebuildRows() in both directions, and the count is read only
        // after the pair.
        m_model->setEnabled(false);
        m_model->rebuildRows();
        QCOMPARE(m_model->rowCount(), 0);
        // Applying another mode to a disabled model must not bring the rows back by a side door.
        select(0, 0, 0);
        QCOMPARE(m_model->rowCount(), 0);
        m_model->setEnabled(true);
        m_model->rebuildRows();
        QCOMPARE(m_model->rowCount(), 20);
    }

    // The value limits per mode and range.
    void limits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("range");
        QTest::addColumn<QList<double>>("limits"); // lo, hi of valueLo, valueHi, offsetValue, value
        QTest::addColumn<QList<double>>("etalon");
        QTest::addColumn<QList<int>>("code");
        QTest::addColumn<bool>("editable"); // value and code
        // The wide etalon limits expected in modes 0, 1 and 4; modes 2 and 3 narrow them to the
        // range.
        const QList<double> big{-99999999, 99999999};
        // The code's upper limit depends on the mode alone: 1048575, which is 2^20 - 1, in mode 0,
        // and 262143, which is 2^18 - 1, in modes 1 and 4. In modes 2 and 3 the code is read-only
        // with wide limits on both sides.
        QTest::newRow("0/0") << 0 << 0 << QList<double>{-500, 1500, -500, 1500, -500, 1500, -500, 1500} << big
                             << QList<int>{0, 1048575} << true;
        QTest::newRow("0/1") << 0 << 1 << QList<double>{-5, 15, -5, 15, -5, 15, -5, 15} << big
                             << QList<int>{0, 1048575} << true;
        QTest::newRow("0/2") << 0 << 2 << QList<double>{-1, 35, -1, 35, -1, 35, -1, 35} << big
                             << QList<int>{0, 1048575} << true;
        QTest::newRow("1/0") << 1 << 0 << QList<double>{-20, 800, -20, 800, -20, 800, -20, 800} << big
                             << QList<int>{0, 262143} << true;
        QTest::newRow("1/1") << 1 << 1 << QList<double>{-20, 3000, -20, 3000, -20, 3000, -20, 3000} << big
                             << QList<int>{0, 262143} << true;
        QTest::newRow("1/2") << 1 << 2 << QList<double>{-20, 6000, -20, 6000, -20, 6000, -20, 6000} << big
                             << QList<int>{0, 262143} << true;
        // In modes 2 and 3 valueLo, valueHi and offsetValue, which have no row there, are pinned
        // to 0..0. The value keeps wide limits in mode 2 but takes the etalon's limits in mode 3.
        QTest::newRow("2/3") << 2 << 3 << QList<double>{0, 0, 0, 0, 0, 0, -999999999, 999999999}
                             << QList<double>{-90, 90} << QList<int>{-999999999, 999999999} << false;
        QTest::newRow("2/4") << 2 << 4 << QList<double>{0, 0, 0, 0, 0, 0, -999999999, 999999999}
                             << QList<double>{-150, 150} << QList<int>{-999999999, 999999999} << false;
        QTest::newRow("3/1") << 3 << 1 << QList<double>{0, 0, 0, 0, 0, 0, -90, 90} << QList<double>{-90, 90}
                             << QList<int>{-999999999, 999999999} << false;
        QTest::newRow("3/4") << 3 << 4 << QList<double>{0, 0, 0, 0, 0, 0, -5, 70} << QList<double>{-5, 70}
                             << QList<int>{-999999999, 999999999} << false;
        QTest::newRow("3/9") << 3 << 9 << QList<double>{0, 0, 0, 0, 0, 0, -100, 6000}
                             << QList<double>{-100, 6000} << QList<int>{-999999999, 999999999} << false;
        QTest::newRow("3/10") << 3 << 10 << QList<double>{0, 0, 0, 0, 0, 0, -100, 6000}
                              << QList<double>{-100, 6000} << QList<int>{-999999999, 999999999} << false;
        // In mode 4 valueLo must stay negative and valueHi positive: -5..-0.001 and 0.001..5 leave
        // a gap around zero, so the two points can never coincide or be zero. offsetValue and
        // value span the full -5..5.
        QTest::newRow("4/0") << 4 << 0 << QList<double>{-5, -0.001, 0.001, 5, -5, 5, -5, 5} << big
                             << QList<int>{0, 262143} << true;
        QTest::newRow("4/1") << 4 << 1 << QList<double>{-1, -0.001, 0.001, 1, -1, 1, -1, 1} << big
                             << QList<int>{0, 262143} << true;
    }
    void limits()
    {
        QFETCH(int, mode);
        QFETCH(int, range);
        QFETCH(QList<double>, limits);
        QFETCH(QList<double>, etalon);
        QFETCH(QList<int>, code);
        QFETCH(bool, editable);
        select(mode, range, 0);
        ModelCalibration &m = *m_model;
        // Makes sure the range was accepted. A code that the mode lacks is replaced by the first
        // of its list, and the limits below would then belong to another range.
        QCOMPARE(int(m.signalType.value()), range);
        // The order must match the pairs in the "limits" column: k = 1 is valueHi and reads
        // elements 2 and 3, which in the case 4/0 are 0.001 and 5.
        const ParameterDouble *values[4] = {&m.valueLo, &m.valueHi, &m.offsetValue, &m.value};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(values[k]->minimum(), limits.at(2 * k));
            QCOMPARE(values[k]->maximum(), limits.at(2 * k + 1));
        }
        QCOMPARE(m.etalonValue.minimum(), etalon.at(0));
        QCOMPARE(m.etalonValue.maximum(), etalon.at(1));
        QCOMPARE(m.code.minimum(), code.at(0));
        QCOMPARE(m.code.maximum(), code.at(1));
        QCOMPARE(m.value.isEditable(), editable);
        QCOMPARE(m.code.isEditable(), editable);
        if (mode == 1) {
            // The offset codes are held to the signed 16-bit range although each one occupies two
            // registers.
            for (const ParameterInt *p : {&m.offsetCode, &m.offsetCodeLo, &m.offsetCodeHi}) {
                QCOMPARE(p->minimum(), -32768);
                QCOMPARE(p->maximum(), 32767);
            }
        }
        if (mode == 3) {
            QVERIFY(!m.measuredValue.isVisible());
            QVERIFY(!m.measuredValue.isEditable());
            // Hidden, its row is still shown.
            QVERIFY(rowOf(&m.measuredValue) >= 0);
        }
        // Mode 2 is the counterpart of mode 3: here the measured value is both visible and
        // editable.
        if (mode == 2) {
            QVERIFY(m.measuredValue.isVisible());
            QVERIFY(m.measuredValue.isEditable());
        }
    }

    // A new mode takes the range list of that mode: a code it lacks becomes
    // the list's first, with that range's limits; the value is cleared.
    void modeSwitchResetsRange()
    {
        ModelCalibration &m = *m_model;
        // Range 9 exists in mode 3 but not in mode 0, so the switch below has to fall back to code
        // 0 with its limits of -500 to 1500.
        select(3, 9, 0);
        m.measuredValue.setValue(3);
        m.calibrationMode.setValue(0);
        // A value other than zero, so that the 0.0 expected further down shows a clearing and not
        // a value left untouched.
        m.value.setValue(1);
        m.applyModeLimits();
        QCOMPARE(int(m.signalType.value()), 0);
        QCOMPARE(m.signalType.toString(), QStringLiteral("U 1000 мВ"));
        QCOMPARE(m.value.minimum(), -500.0);
        QCOMPARE(m.value.maximum(), 1500.0);
        QCOMPARE(m.value.value(), 0.0);
        // A code the new list has stays.
        m.calibrationMode.setValue(1);
        m.applyModeLimits();
        QCOMPARE(int(m.signalType.value()), 0);
        // Code 0 is also the first of the list, so keeping it could not be told from a reset. Code
        // 2 is in the lists of both modes and is not the first; a reset would turn it into 0.
        m.signalType.setValue(2);
        m.calibrationMode.setValue(0);
        m.applyModeLimits();
        QCOMPARE(int(m.signalType.value()), 2);
        QCOMPARE(m.value.maximum(), 35.0);
        // Limits pull values in.
        m.calibrationMode.setValue(1);
        m.signalType.setValue(2);
        m.applyModeLimits();
        // Accepted because range 2 of mode 1 reaches 6000. Going to range 0 lowers the maximum to
        // 800, and the stored 5000 has to come down with it.
        m.valueHi.setValue(5000);
        m.signalType.setValue(0);
        m.applyModeLimits();
        QCOMPARE(m.valueHi.value(), 800.0);
        // An unknown mode changes no limit but clears the value.
        m.value.setValue(100);
        m.calibrationMode.setValue(7);
        m.applyModeLimits();
        QCOMPARE(m.value.value(), 0.0);
        QCOMPARE(m.valueHi.maximum(), 800.0);
        QCOMPARE(m.rowCount(), 0);
    }

    // Captions, button keys, backgrounds and the step header.
    void cells()
    {
        ModelCalibration &m = *m_model;
        select(2, 3, 4);
        QCOMPARE(m.headerTemperature.value(), QStringLiteral("шаг 4: T = +50 °C (диапазон)"));
        QCOMPARE(m.headerBelowTn.value(),
                 QStringLiteral("Результат = A0 + A1 × Т + Значение × (B0 + B1 × Т)"));
        QCOMPARE(m.headerBelowTn.value().size(), 50);
        // The columns are caption, value and button. This row number is good only until the next
        // select().
        const int header = rowOf(&m.headerTemperature);
        QVERIFY(header >= 0);
        QCOMPARE(cell(&m, header, 0, Qt::DisplayRole).toString(),
                 QStringLiteral("Температура - градуировка"));
        QCOMPARE(cell(&m, header, 1, Qt::DisplayRole).toString(), m.headerTemperature.value());
        QCOMPARE(cell(&m, header, 2, ButtonTextRole).toString(), QStringLiteral("Стоп"));
        // The key is read as a signed byte because -1 stands for a row without a button.
        QCOMPARE(cell(&m, header, 2, ButtonKeyRole).value<qint8>(), qint8(10));
        QCOMPARE(cell(&m, header, 0, Qt::BackgroundRole).value<QColor>(), QColor("#edf1eb"));
        // Read-only value and code: no button.
        QCOMPARE(cell(&m, rowOf(&m.value), 2, ButtonKeyRole).value<qint8>(), qint8(-1));
        QCOMPARE(cell(&m, rowOf(&m.code), 2, ButtonKeyRole).value<qint8>(), qint8(-1));
        QCOMPARE(cell(&m, rowOf(&m.value), 1, Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
        // The value row carries the same key 14 in mode 0, where it is editable. In mode 2 that
        // row has no button, so the key is not on two buttons at once.
        QCOMPARE(cell(&m, rowOf(&m.reproducedValue), 2, ButtonKeyRole).value<qint8>(), qint8(14));
        QCOMPARE(cell(&m, rowOf(&m.reproducedValue), 2, ButtonTextRole).toString(),
                 QStringLiteral("Установить"));
        // An invalid variant means that the model gives no colour and leaves the background to the
        // view.
        QVERIFY(!cell(&m, rowOf(&m.etalonValue), 1, Qt::BackgroundRole).isValid());
        QCOMPARE(cell(&m, rowOf(&m.measuredValue), 2, ButtonTextRole).toString(), QStringLiteral("Считать"));
        QCOMPARE(cell(&m, rowOf(&m.coefficient), 2, ButtonTextRole).toString(), QStringLiteral("Рассчитать"));
        QCOMPARE(cell(&m, rowOf(&m.steps[3].reference), 2, ButtonTextRole).toString(),
                 QStringLiteral("Далее"));
        QCOMPARE(cell(&m, rowOf(&m.steps[3].reference), 2, ButtonKeyRole).value<qint8>(), qint8(11));
        QCOMPARE(cell(&m, rowOf(&m.steps[3].measurement), 2, ButtonKeyRole).value<qint8>(), qint8(12));
        QCOMPARE(cell(&m, rowOf(&m.steps[3].temperature), 2, ButtonKeyRole).value<qint8>(), qint8(13));
        QCOMPARE(cell(&m, rowOf(&m.etalonValue), 2, ButtonKeyRole).value<qint8>(), qint8(-1));
        // The role hands out the parameter's address as a void pointer, so the expected pointer is
        // cast alike. Row 0 in mode 2 is the 24 V measurement.
        QCOMPARE(cell(&m, 0, 0, ParameterRole).value<void *>(), static_cast<void *>(&m.measurement24V));
        QCOMPARE(cell(&m, 0, 0, Qt::SizeHintRole).toSize(), m.cellSize());
        QVERIFY(m.cellSize().width() >= 300);

        // Idle: "Запуск", no step text; editable value and code keep their buttons.
        select(0, 2, 0);
        // Step 0 clears the caption that the earlier select() set for step 4.
        QCOMPARE(m.headerTemperature.value(), QString());
        QCOMPARE(cell(&m, rowOf(&m.headerTemperature), 2, ButtonTextRole).toString(),
                 QStringLiteral("Запуск"));
        QCOMPARE(cell(&m, rowOf(&m.value), 2, ButtonKeyRole).value<qint8>(), qint8(14));
        QCOMPARE(cell(&m, rowOf(&m.code), 2, ButtonKeyRole).value<qint8>(), qint8(15));
        QCOMPARE(cell(&m, rowOf(&m.valueLo), 2, ButtonKeyRole).value<qint8>(), qint8(3));
        QCOMPARE(cell(&m, rowOf(&m.valueHi), 2, ButtonKeyRole).value<qint8>(), qint8(4));
        select(1, 0, 5);
        QCOMPARE(m.headerTemperature.value(), QStringLiteral("шаг 5: T = -20 °C (ноль)"));
        QCOMPARE(cell(&m, rowOf(&m.offsetCode), 2, ButtonKeyRole).value<qint8>(), qint8(16));
        // An unknown enumeration code read from the calibrator shows as such.
        m_device->blockCalibration.setData(426 - 336, 7);
        // The 7 was put straight into the image at index 90. Loading keeps an unknown enumeration
        // code as it is, while numbers outside their limits are clamped, as the end of bindings()
        // shows.
        m.loadFromRegisters();
        QCOMPARE(m.polarity.value(), uchar(7));
    }

    // Bindings: addresses and sizes, the selective write list, and a round
    // trip through the register image.
    void bindings()
    {
        ModelCalibration &m = *m_model;
        struct Expect {
            HParameter *p;
            int address;
            int count;
        };
        // The count follows the type: one 16-bit register for an enumeration, two for an integer,
        // four for a double. The temperature header has a binding too, but with address 0 and
        // count 0, so it covers no registers.
        const QList<Expect> expected{{&m.calibrationMode, 336, 1},
                                     {&m.signalType, 337, 1},
                                     {&m.code, 338, 2},
                                     {&m.offsetCode, 340, 2},
                                     {&m.offsetCodeLo, 342, 2},
                                     {&m.offsetCodeHi, 344, 2},
                                     {&m.valueLo, 346, 4},
                                     {&m.valueHi, 350, 4},
                                     {&m.offsetValue, 354, 4},
                                     {&m.value, 358, 4},
                                     {&m.coeffLow.temperature, 436, 4},
                                     {&m.coeffLow.a0, 440, 4},
                                     {&m.coeffLow.b2, 460, 4},
                                     {&m.coeffHigh.a0, 464, 4},
                                     {&m.coeffHigh.b2, 484, 4},
                                     {&m.steps[0].temperature, 488, 4},
                                     {&m.steps[5].measurement, 556, 4},
                                     {&m.measuredValue, 362, 4},
                                     {&m.etalonValue, 366, 4},
                                     {&m.coefficient, 370, 4},
                                     {&m.reproducedValue, 422, 4},
                                     {&m.polarity, 426, 1},
                                     {&m.measurementCurrent, 427, 1},
                                     {&m.wireResistance, 428, 4},
                                     {&m.reproduction24V, 432, 1},
                                     {&m.measurement24V, 433, 1},
                                     {&m.headerTemperature, 0, 0}};
        for (const Expect &e : expected) {
            const ModelCalibration::RegisterBinding *b = m.bindingOf(e.p);
            // Ends the test on a null binding before it is dereferenced, and names the parameter
            // in the report.
            QVERIFY2(b, qPrintable(e.p->name()));
            QCOMPARE(b->address, e.address);
            QCOMPARE(b->count, e.count);
        }
        // The lower set's b2 fills 460 to 463 and the upper set's a0 starts at 464, so there is no
        // register left for a second temperature, and the upper one stays unbound.
        QVERIFY(!m.bindingOf(&m.coeffHigh.temperature));

        m.clearWriteSelection();
        m.selectForWrite(&m.offsetCode);
        // This parameter does not belong to the model and so has no binding. Selecting it must add
        // nothing, which is why three selections give two ranges.
        ParameterInt stranger(QStringLiteral("x"), 0, 10);
        m.selectForWrite(&stranger);
        m.selectForWrite(CalibrationModelAccess::ValueHi);
        const QList<RegisterRange> ranges = m_device->takePendingWrites();
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges.at(0).block, &m_device->blockCalibration);
        QCOMPARE(ranges.at(0).address, 340);
        QCOMPARE(ranges.at(0).count, 2);
        QCOMPARE(ranges.at(1).address, 350);
        QCOMPARE(ranges.at(1).count, 4);
        // Selected only to be dropped again, so that the zero count below is the work of
        // clearWriteSelection().
        m.selectForWrite(&m.steps[2].reference);
        m.clearWriteSelection();
        QCOMPARE(m_device->pendingWriteCount(), 0);

        // Store then load keeps every value that lies within its limits.
        select(1, 2, 0);
        // The values are chosen to lie within the limits of mode 1, range 2, applied just before.
        // Outside them they would be clamped and the round trip would compare something else.
        m.offsetCodeLo.setValue(-1251);
        m.offsetCodeHi.setValue(536);
        m.valueLo.setValue(-0.003);
        m.valueHi.setValue(4000.125);
        m.coeffLow.b0.setValue(1.25);
        m.steps[4].measurement.setValue(-12.5);
        m.polarity.setValue(1);
        m.storeToRegisters();
        QCOMPARE(m_device->blockCalibration.data(0), quint16(1));
        QCOMPARE(m_device->blockCalibration.data(1), quint16(2));
        // As a 32-bit two's complement number -1251 is 0xFFFFFB1D. The low word goes first, so 342
        // holds 0xFB1D and 343 holds 0xFFFF.
        QCOMPARE(m_device->blockCalibration.data(342 - 336), quint16(0xFB1D));
        QCOMPARE(m_device->blockCalibration.data(343 - 336), quint16(0xFFFF));
        // The parameters are overwritten with other permitted values, so that equality after the
        // load can only come from the registers.
        m.offsetCodeLo.setValue(0);
        m.valueHi.setValue(0);
        m.coeffLow.b0.setValue(1);
        m.steps[4].measurement.setValue(0);
        m.polarity.setValue(0);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        m.loadFromRegisters();
        // One load gives one model reset, however many parameters change.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(m.offsetCodeLo.value(), -1251);
        QCOMPARE(m.offsetCodeHi.value(), 536);
        QCOMPARE(m.valueLo.value(), -0.003);
        QCOMPARE(m.valueHi.value(), 4000.125);
        QCOMPARE(m.coeffLow.b0.value(), 1.25);
        QCOMPARE(m.steps[4].measurement.value(), -12.5);
        QCOMPARE(m.polarity.value(), uchar(1));
        QCOMPARE(m.field(CalibrationModelAccess::OffsetCodeLo), -1251.0);
        // stepField() counts steps from 1, so 5 here is steps[4], set above.
        QCOMPARE(m.stepField(5, CalibrationModelAccess::StepMeasurement), -12.5);
        // Reading clamps to the present limits.
        m_device->blockCalibration.setDataDouble(350 - 336, 9000);
        // 100000 fits the two registers but not the offset code's limits, and comes back as 32767;
        // in the same way 9000 comes back as 6000, the maximum of range 2.
        m_device->blockCalibration.setDataInt(342 - 336, 100000);
        m.loadFromRegisters();
        QCOMPARE(m.valueHi.value(), 6000.0);
        QCOMPARE(m.offsetCodeLo.value(), 32767);
    }

    // The process-wide model is the automatic calibration's model until it ends.
    void processWideInstance()
    {
        DeviceNavu::create(nullptr);
        // The model that init() built exists at this moment, so this also shows that constructing
        // a model directly does not register it; only create() does.
        QVERIFY(!ModelCalibration::instance());
        ModelCalibration *model = ModelCalibration::create(nullptr);
        QCOMPARE(ModelCalibration::instance(), model);
        QCOMPARE(FlukeHandler::calibrationModel(), static_cast<CalibrationModelAccess *>(model));
        // Deleting the model has to withdraw both global pointers, or the handler would go on
        // using freed memory.
        delete model;
        QVERIFY(!ModelCalibration::instance());
        QVERIFY(!FlukeHandler::calibrationModel());
    }
};

// Supplies main(). The generated moc code is included after it because a class with Q_OBJECT
// defined in a source file needs its meta-object code in the same translation unit.
QTEST_MAIN(TestCalibModelTable)
#include "tst_calib_model_table.moc"
