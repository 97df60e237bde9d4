// Every bounded number editor of the workstation, in a decimal-comma and a
// decimal-point locale, against the calibrator simulator: the value that
// reaches the calibrator's registers (read by a second Modbus client), or the
// settings file for a setting kept there, is the value typed, or nothing is
// written and a message says why. A value the user did not type (one read
// with more decimals than shown, or outside its limits and shown clamped)
// stays as the calibrator holds it.

#include "LivePageRig.h"
#include "framework/TypedNumber.h"

#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "calibration/FlukeHandler.h"
#include "calibration/ModelCalibration.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibration.h"
#include "device/TabSettings.h"
#include "framework/EditField.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/TabId.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using H = ModbusHandler;

namespace {
// Key clicks carrying any text (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The words of a double in four registers, lowest first, as the simulator's "set" takes them.
QString doubleWords(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    QStringList w;
    for (int k = 0; k < 4; ++k)
        w << QString::number((bits >> (16 * k)) & 0xFFFF);
    return w.join(QLatin1Char(' '));
}

// The editors, by the place their value goes.
enum Editor {
    Selector,     // the reproduced-value selector, register 119 on Return
    ControlTable, // the reproduction page's table, row of register 119, "Записать"
    Averages, // "Параметры", "Кол-во аппаратных усреднений", register 23, "Записать"
    Code,     // manual calibration "Код", register 338, the row's "Установить"
    CoefficientA0, // manual calibration "A0" below Tн, register 440, "Записать"
    Delay,         // "Задержка перед стабилизацией, с", kept in grad.ini
};
} // namespace

Q_DECLARE_METATYPE(Editor)

class TestTypedNumbers : public QObject {
    Q_OBJECT

private:
    LivePageRig *m_rig = nullptr;
    TabSettings *m_settings = nullptr;
    TabCalibration *m_calibration = nullptr;

    OutputValueSelector *selector() const { return m_rig->emulation->outputValueSelector(); }
    static ModelCalibration *calibrationModel() { return ModelCalibration::instance(); }

    // The reproduction running (or not), and the calibration mode left.
    void reproduce(bool on)
    {
        if (int(m_calibration->barButton(0)->id()) == 3) {
            QVERIFY(m_rig->click(m_calibration->barButton(0), H::actReadStatus));
            QTRY_COMPARE(int(m_calibration->barButton(0)->id()), 2);
        }
        TabDisplay *page = m_rig->emulation;
        if ((int(page->startButton()->id()) == 5) != on) {
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
            QTRY_COMPARE(int(page->startButton()->id()), on ? 5 : 4);
        }
    }

    // The calibration mode, reproduction of voltage (mode 0, range 1): "Код" editable.
    void calibrate()
    {
        reproduce(false);
        m_rig->tabs->setCurrentWidget(m_calibration);
        QVERIFY(m_calibration->showSubTab(TabId::CalibManual));
        if (int(m_calibration->barButton(0)->id()) == 3)
            return;
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 336 0")));
        QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 337 1")));
        QVERIFY(m_rig->click(m_calibration->barButton(0), H::actReadStatus));
        QTRY_COMPARE(int(m_calibration->barButton(0)->id()), 3);
        QCOMPARE(int(calibrationModel()->calibrationMode.value()), 0);
        QVERIFY(calibrationModel()->code.isEditable());
    }

    // The row of p in a parameter table, -1 when it is not shown.
    static int rowOf(QAbstractItemModel *model, const HParameter *p)
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 1).data(ParameterRole).value<void *>() == static_cast<const void *>(p))
                return row;
        return -1;
    }

    // Opens the cell's editor, types the text (a null text: nothing) and confirms with Return.
    void typeInTable(HTableView *table, int row, const QString &text)
    {
        QVERIFY(row >= 0);
        table->edit(table->model()->index(row, 1));
        QLineEdit *line = nullptr;
        QTRY_VERIFY((line = table->viewport()->findChild<QLineEdit *>()) != nullptr);
        line->setFocus();
        if (!text.isNull()) {
            line->selectAll();
            typeText(line, text);
        }
        QTest::keyClick(line, Qt::Key_Return);
    }

    // The value the calibrator holds before the row, as the page reads it.
    void hold(Editor editor, double held)
    {
        switch (editor) {
        case Selector:
        case ControlTable: {
            reproduce(true);
            m_rig->tabs->setCurrentWidget(m_rig->emulation);
            QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 119 ") + doubleWords(held)));
            QVERIFY(m_rig->click(m_rig->emulation->readButton(), H::actEmulReadSettings));
            break;
        }
        case Averages:
            reproduce(false);
            m_rig->tabs->setCurrentWidget(m_settings);
            QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 23 %1").arg(int(held))));
            QVERIFY(m_rig->click(m_settings->readButton(), H::actReadSettings));
            // A read the last row's write queued may end first: wait for the page to
            // show this row's value (clamped to 1..20 as read) before typing over it.
            QTRY_COMPARE(int(ModelSettings::instance()->prHardwareAverages->value()),
                         qBound(1, int(held), 20));
            break;
        case Code:
        case CoefficientA0:
            calibrate();
            QVERIFY(m_rig->sim.sim.control(editor == Code
                                               ? QStringLiteral("set H 338 %1 %2")
                                                     .arg(quint32(qint32(held)) & 0xFFFF)
                                                     .arg(quint32(qint32(held)) >> 16)
                                               : QStringLiteral("set H 440 ") + doubleWords(held)));
            QVERIFY(m_rig->click(m_calibration->barButton(1), H::actReadStatus));
            break;
        case Delay: {
            m_rig->tabs->setCurrentWidget(m_calibration);
            QVERIFY(m_calibration->showSubTab(TabId::CalibAuto));
            m_calibration->handler()->prFlukeMeasurePause->setValue(int(held));
            m_calibration->handler()->settingsChanged.store(true);
            m_calibration->saveSettings();
            QCOMPARE(landed(Delay), held);
            break;
        }
        }
    }

    // Types the text in the editor (a null text: opened and confirmed
    // untouched) and ends the edit as the user would, with its write.
    void type(Editor editor, const QString &text)
    {
        const int from = m_rig->finished.size();
        switch (editor) {
        case Selector: {
            selector()->onOpenEdit();
            QLineEdit *line = selector()->editor();
            if (!text.isNull()) {
                line->selectAll();
                typeText(line, text);
            }
            QTest::keyClick(line, Qt::Key_Return);
            // The write and the reads after it, or the refusal, or nothing: the
            // page's own read that follows shows the driver idle after either.
            QVERIFY(m_rig->click(m_rig->emulation->readButton(), H::actEmulReadSettings));
            break;
        }
        case ControlTable: {
            ModelControl *control = ModelControl::instance();
            typeInTable(m_rig->emulation->controlTable(), rowOf(control, LivePageRig::prime()->prValueEmul),
                        text);
            QVERIFY(m_rig->click(m_rig->emulation->writeButton(), H::actEmulReadSettings));
            break;
        }
        case Averages:
            typeInTable(m_settings->table(),
                        rowOf(ModelSettings::instance(), ModelSettings::instance()->prHardwareAverages),
                        text);
            QVERIFY(m_rig->click(m_settings->writeButton(), H::actReadSettings));
            break;
        case Code:
            typeInTable(m_calibration->table(), rowOf(calibrationModel(), &calibrationModel()->code), text);
            // The row's "Установить".
            m_calibration->onTableButtonPressed(15);
            QVERIFY(m_rig->waitFinished(H::actCalibrationRead, from));
            break;
        case CoefficientA0: {
            typeInTable(m_calibration->table(), rowOf(calibrationModel(), &calibrationModel()->coeffLow.a0),
                        text);
            const int told = m_rig->messages.size();
            QTest::mouseClick(m_calibration->barButton(2), Qt::LeftButton);
            // An entry refused or left untouched edits nothing: "Записать" sends nothing and says so.
            if (m_rig->messages.size() > told &&
                m_rig->messages.last() ==
                    QStringLiteral("Изменённых значений нет: в калибратор ничего не записано."))
                m_rig->messages.removeLast();
            else
                QVERIFY(m_rig->waitFinished(H::actReadStatus, from));
            break;
        }
        case Delay: {
            PrField *field = m_calibration->autoPage()->settingFields().at(1);
            QCOMPARE(field->editor()->parameter(), m_calibration->handler()->prFlukeMeasurePause);
            auto *box = qobject_cast<QAbstractSpinBox *>(field->editor()->editor());
            QVERIFY(box);
            QLineEdit *line = box->findChild<QLineEdit *>();
            box->setFocus();
            if (!text.isNull()) {
                line->selectAll();
                typeText(line, text);
            }
            QTest::keyClick(line, Qt::Key_Return);
            // Kept as the program keeps it at its close.
            m_calibration->saveSettings();
            break;
        }
        }
    }

    // Where the editor's value lands: the calibrator's register, or the file.
    double landed(Editor editor) const
    {
        switch (editor) {
        case Selector:
        case ControlTable:
            return m_rig->readHoldingDouble(119);
        case Averages: {
            const QVector<quint16> r = m_rig->readHolding(23, 1);
            return r.size() == 1 ? r.first() : std::nan("");
        }
        case Code: {
            const QVector<quint16> r = m_rig->readHolding(338, 2);
            return r.size() == 2 ? double(qint32(quint32(r.at(0)) | quint32(r.at(1)) << 16)) : std::nan("");
        }
        case CoefficientA0:
            return m_rig->readHoldingDouble(440);
        case Delay: {
            const QString file = Configurator::instance()->configFolder() + QStringLiteral("grad.ini");
            // The file's own text: QSettings keeps files it read in a cache of the process,
            // which a rewrite of the same size within its time stamp's resolution leaves stale.
            QFile ini(file);
            if (!ini.open(QIODevice::ReadOnly))
                return std::nan("");
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("(?m)^prFlukeMeasurePause=(.*)$"))
                    .match(QString::fromUtf8(ini.readAll()));
            bool ok = false;
            const double v = m.hasMatch() ? m.captured(1).trimmed().toDouble(&ok) : 0;
            return ok ? v : std::nan("");
        }
        }
        return std::nan("");
    }

    // The field's name as a refusal names it.
    QString fieldName(Editor editor) const
    {
        switch (editor) {
        case Selector:
            return selector()->privateObject()->title;
        case ControlTable:
            return LivePageRig::prime()->prValueEmul->name();
        case Averages:
            return ModelSettings::instance()->prHardwareAverages->name();
        case Code:
            return calibrationModel()->code.name();
        case CoefficientA0:
            return calibrationModel()->coeffLow.a0.name();
        case Delay:
            return m_calibration->handler()->prFlukeMeasurePause->name();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        m_rig = new LivePageRig;
        // Main channel on, reproducing current (0 ... 25 mA).
        QVERIFY(m_rig->start({QStringLiteral("--mode"), QStringLiteral("0")}));
        for (const char *c : {"set H 81 1", "set H 96 1", "set H 97 6"})
            QVERIFY(m_rig->sim.sim.control(QString::fromLatin1(c)));
        m_settings = new TabSettings(m_rig->tabs);
        m_rig->tabs->addTab(m_settings);
        ModelCalibration::create(m_rig->tabs);
        m_calibration = new TabCalibration(m_rig->tabs);
        m_rig->tabs->addTab(m_calibration);
        QVERIFY(m_rig->connectOver(QStringLiteral("tcp")));
    }
    void cleanupTestCase()
    {
        *GlobalTexts::instance()->locale() = QLocale::c();
        delete m_rig;
    }
    void init() { m_rig->messages.clear(); }

    void typedNumberReachesTheCalibrator_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("locale");
        // The selector's decimals (from "Кол-во знаков после запятой").
        QTest::addColumn<int>("decimals");
        // What the calibrator (or the file) holds before.
        QTest::addColumn<double>("held");
        // A null text: the editor opened and confirmed without typing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("written");
        // Refused with a message naming the field; what was held stays.
        QTest::addColumn<bool>("refused");
        const QString untouched;
        for (const char *locale : {"ru_RU", "C"}) {
            auto row = [&](const char *name, Editor editor, int decimals, double held, const QString &typed,
                           double written) {
                QTest::addRow("%s %s", locale, name)
                    << editor << QString::fromLatin1(locale) << decimals << held << typed << written << false;
            };
            auto refused = [&](const char *name, Editor editor, int decimals, double held,
                               const QString &typed) {
                QTest::addRow("%s %s refused", locale, name)
                    << editor << QString::fromLatin1(locale) << decimals << held << typed << held << true;
            };
            row("selector, 0 decimals, 12", Selector, 0, 3, "12", 12);
            refused("selector, 0 decimals, 12.5", Selector, 0, 3, "12.5");
            refused("selector, 0 decimals, 12,5", Selector, 0, 3, "12,5");
            refused("selector, 0 decimals, 0.75", Selector, 0, 3, "0.75");
            row("selector, 2 decimals, 12,25", Selector, 2, 3, "12,25", 12.25);
            row("selector, 2 decimals, 12.25", Selector, 2, 3, "12.25", 12.25);
            refused("selector, 2 decimals, 12.255", Selector, 2, 3, "12.255");
            refused("selector, above the maximum", Selector, 2, 3, "30");
            // Held with more decimals than shown ("42.005" shows 42,01; here
            // in range: 12.005 shows 12,01): never sent rounded unless typed.
            row("selector, 12.005 held, untouched", Selector, 2, 12.005, untouched, 12.005);
            row("selector, 12.005 held, 12.01 typed", Selector, 2, 12.005, "12.01", 12.01);

            row("control table, 12,25", ControlTable, 2, 3, "12,25", 12.25);
            row("control table, 12.25", ControlTable, 2, 3, "12.25", 12.25);
            refused("control table, above the maximum", ControlTable, 2, 3, "30");

            row("averages, 7", Averages, 0, 4, "7", 7);
            refused("averages, 1.5", Averages, 0, 4, "1.5");
            refused("averages, 1,5", Averages, 0, 4, "1,5");
            refused("averages, 2.5", Averages, 0, 4, "2.5");
            refused("averages, above the maximum", Averages, 0, 4, "25");
            // Held 0, shown 1 and marked: kept unless the user types, even the 1 shown.
            row("averages, 0 held, untouched", Averages, 0, 0, untouched, 0);
            row("averages, 0 held, 1 typed", Averages, 0, 0, "1", 1);

            row("code, 7", Code, 0, 4, "7", 7);
            refused("code, 1.5", Code, 0, 4, "1.5");
            refused("code, 1,5", Code, 0, 4, "1,5");
            refused("code, above the maximum", Code, 0, 4, "2000000");

            row("A0, 2,5", CoefficientA0, 0, 0, "2,5", 2.5);
            row("A0, 2.5", CoefficientA0, 0, 0, "2.5", 2.5);
            refused("A0, above the maximum", CoefficientA0, 0, 0, "1500");
            // Held 5000, shown 1000 and marked.
            row("A0, 5000 held, untouched", CoefficientA0, 0, 5000, untouched, 5000);
            row("A0, 5000 held, 1000 typed", CoefficientA0, 0, 5000, "1000", 1000);

            // One text, one number: '.' and ',' are the decimal separator in every editor and locale,
            // never a group separator; a whole-number field refuses either; trailing zeros after the
            // separator are no decimals.
            row("selector, 0 decimals, 4.0", Selector, 0, 3, "4.0", 4);
            row("selector, 0 decimals, 4,0", Selector, 0, 3, "4,0", 4);
            refused("selector, 0 decimals, 1,500", Selector, 0, 3, "1,500");
            refused("selector, 0 decimals, 1.500", Selector, 0, 3, "1.500");
            row("selector, 1 decimal, 12,50", Selector, 1, 3, "12,50", 12.5);
            row("selector, 1 decimal, 12.50", Selector, 1, 3, "12.50", 12.5);
            row("selector, 2 decimals, 1,500", Selector, 2, 3, "1,500", 1.5);
            row("selector, 2 decimals, 1.500", Selector, 2, 3, "1.500", 1.5);
            row("control table, 1,500", ControlTable, 2, 3, "1,500", 1.5);
            row("control table, 1.500", ControlTable, 2, 3, "1.500", 1.5);
            row("control table, 12,50", ControlTable, 2, 3, "12,50", 12.5);
            // The selector and its table row refuse the same extra decimals.
            refused("selector, 4 decimals, 12.34567", Selector, 4, 3, "12.34567");
            refused("control table, 12.34567", ControlTable, 4, 3, "12.34567");
            refused("averages, 1,500", Averages, 0, 4, "1,500");
            refused("averages, 1.500", Averages, 0, 4, "1.500");
            refused("averages, 4.0", Averages, 0, 4, "4.0");
            refused("code, 1,500", Code, 0, 4, "1,500");
            refused("code, 1.500", Code, 0, 4, "1.500");
            refused("code, 4.0", Code, 0, 4, "4.0");
            row("A0, 1,500", CoefficientA0, 0, 0, "1,500", 1.5);
            row("A0, 1.500", CoefficientA0, 0, 0, "1.500", 1.5);
            row("A0, 12,50", CoefficientA0, 0, 0, "12,50", 12.5);
            refused("delay, 1,500", Delay, 0, 20, "1,500");
            refused("delay, 1.500", Delay, 0, 20, "1.500");
            refused("delay, 4.0", Delay, 0, 20, "4.0");

            // A second separator or an exponent is never dropped to join the digits around it: the
            // text is refused whole with the field's message ("1,2,3" is not 1.23, "1,234.5" not
            // 1.2345, "1e3" not 13), or read as the one number it is where the field is decimal.
            for (const char *text : {"1,2,3", "1,234.5", "1.234,5"}) {
                const QString typed = QString::fromLatin1(text);
                refused(qPrintable(QStringLiteral("selector, 2 decimals, ") + typed), Selector, 2, 3, typed);
                refused(qPrintable(QStringLiteral("control table, ") + typed), ControlTable, 2, 3, typed);
                refused(qPrintable(QStringLiteral("averages, ") + typed), Averages, 0, 4, typed);
                refused(qPrintable(QStringLiteral("code, ") + typed), Code, 0, 4, typed);
                refused(qPrintable(QStringLiteral("A0, ") + typed), CoefficientA0, 0, 0, typed);
                refused(qPrintable(QStringLiteral("delay, ") + typed), Delay, 0, 20, typed);
            }
            refused("averages, 1e1", Averages, 0, 4, "1e1");
            refused("code, 1e3", Code, 0, 4, "1e3");
            refused("delay, 1e1", Delay, 0, 20, "1e1");
            refused("selector, 0 decimals, 1e2", Selector, 0, 3, "1e2");
            row("selector, 0 decimals, 1e1", Selector, 0, 3, "1e1", 10);
            row("control table, 1e1", ControlTable, 2, 3, "1e1", 10);
            row("A0, 1e3", CoefficientA0, 0, 0, "1e3", 1000);
            // Shown as the field reads it back, without group separators: left untouched, kept.
            row("code, 123456 held, untouched", Code, 0, 123456, untouched, 123456);
            row("A0, -1000 held, untouched", CoefficientA0, 0, -1000, untouched, -1000);

            row("delay, 30", Delay, 0, 20, "30", 30);
            refused("delay, 1.5", Delay, 0, 20, "1.5");
            refused("delay, 1,5", Delay, 0, 20, "1,5");
            refused("delay, above the maximum", Delay, 0, 20, "300");
        }
    }
    void typedNumberReachesTheCalibrator()
    {
        QFETCH(Editor, editor);
        QFETCH(QString, locale);
        QFETCH(int, decimals);
        QFETCH(double, held);
        QFETCH(QString, typed);
        QFETCH(double, written);
        QFETCH(bool, refused);
        *GlobalTexts::instance()->locale() = QLocale(locale);
        hold(editor, held);
        if (editor == ControlTable) // one rule for extra decimals in the selector and its row
            QCOMPARE(LivePageRig::prime()->prValueEmul->precision(),
                     int(selector()->privateObject()->decimals));
        if (editor == Selector) {
            // Decimals as set by the user, not fixed by the signal.
            LivePageRig::prime()->prMode->setValue(0);
            LivePageRig::prime()->prDisplayDecimals->setValue(uchar(decimals));
            m_rig->emulation->onEmulIntervalChanged();
            QCOMPARE(int(selector()->privateObject()->decimals), decimals);
        }
        QCOMPARE(landed(editor), held);
        // The page as the user sees it before typing (with NAVU_SCREENSHOT_DIR set).
        m_rig->screenshot(
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        m_rig->messages.clear();

        type(editor, typed);
        QCOMPARE(m_rig->messages.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(m_rig->messages.first().contains(QStringLiteral("«") + fieldName(editor) +
                                                      QStringLiteral("»")),
                     qPrintable(m_rig->messages.first()));
        // The refusal names the text as typed.
        if (refused)
            QVERIFY2(m_rig->messages.first().startsWith(QStringLiteral("Значение ") + typed +
                                                        QStringLiteral(" не принято")),
                     qPrintable(m_rig->messages.first()));
        // A separator or an exponent in a whole-number field is told as such, not as a number out of
        // range; a text that is no number is told so, whatever the field.
        const bool wholeField = editor == Averages || editor == Code || editor == Delay;
        const bool number = TypedNumber::read(typed).number;
        if (refused && wholeField && number && typed.contains(QRegularExpression(QStringLiteral("[.,eE]"))))
            QVERIFY2(m_rig->messages.first().contains(QStringLiteral("только целые")),
                     qPrintable(m_rig->messages.first()));
        if (refused && !number && !typed.trimmed().isEmpty())
            QVERIFY2(m_rig->messages.first().endsWith(QStringLiteral("допускает только числа.")),
                     qPrintable(m_rig->messages.first()));
        QCOMPARE(landed(editor), written);
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "tst_typednumbers.moc"
