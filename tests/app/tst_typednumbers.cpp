// Every bounded number editor of the workstation, in a decimal-comma and a
// decimal-point locale, against the calibrator simulator: the value that
// reaches the calibrator's registers (read by a second Modbus client) is the
// value typed, or nothing is written and a message says why.

#include "LivePageRig.h"

#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "device/TabSettings.h"
#include "framework/HTableView.h"

#include <QLineEdit>
#include <QtTest>

using H = ModbusHandler;

namespace {
// Key clicks carrying any text (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

class TestTypedNumbers : public QObject {
    Q_OBJECT

private:
    LivePageRig *m_rig = nullptr;
    TabSettings *m_settings = nullptr;

    OutputValueSelector *selector() const { return m_rig->emulation->outputValueSelector(); }

    // The reproduced value, typed in the selector; true when a write of it finished.
    bool typeInSelector(const QString &text)
    {
        const int from = m_rig->finished.size();
        const int told = m_rig->messages.size();
        selector()->onOpenEdit();
        QLineEdit *editor = selector()->editor();
        editor->selectAll();
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Either event ends the wait: the refusal's message, or the write and the reads that follow it.
        const bool ended = TestSupport::waitFor(
            [&] {
                return m_rig->messages.size() > told || (m_rig->indexOf(H::actEmulWriteValue, from) >= 0 &&
                                                         LivePageRig::driver()->nextAction() == 0);
            },
            10000);
        return ended && m_rig->indexOf(H::actEmulWriteValue, from) >= 0;
    }

    // "Кол-во аппаратных усреднений" typed in the settings table, then "Записать".
    void typeInSettings(const QString &text)
    {
        ModelSettings *model = ModelSettings::instance();
        const int row = model->visibleBindings.indexOf([&]() -> const SettingBinding * {
            for (const SettingBinding &b : qAsConst(model->bindings))
                if (b.parameter == model->prHardwareAverages)
                    return &b;
            return nullptr;
        }());
        QVERIFY(row >= 0);
        m_settings->table()->edit(model->index(row, 1));
        QLineEdit *line = nullptr;
        QTRY_VERIFY((line = m_settings->table()->viewport()->findChild<QLineEdit *>()) != nullptr);
        line->setFocus();
        line->selectAll();
        typeText(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(m_rig->click(m_settings->writeButton(), H::actReadSettings));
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
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        // NaN: refused with a message, the register keeps what it held.
        QTest::addColumn<double>("written");
        const double refused = std::nan("");
        for (const char *locale : {"ru_RU", "C"}) {
            const QString selector = QStringLiteral("selector"), averages = QStringLiteral("averages");
            QTest::addRow("%s selector, 0 decimals, 12", locale) << selector << locale << 0 << "12" << 12.0;
            QTest::addRow("%s selector, 0 decimals, 12.5", locale)
                << selector << locale << 0 << "12.5" << refused;
            QTest::addRow("%s selector, 0 decimals, 12,5", locale)
                << selector << locale << 0 << "12,5" << refused;
            QTest::addRow("%s selector, 0 decimals, 0.75", locale)
                << selector << locale << 0 << "0.75" << refused;
            QTest::addRow("%s selector, 2 decimals, 12,25", locale)
                << selector << locale << 2 << "12,25" << 12.25;
            QTest::addRow("%s selector, 2 decimals, 12.25", locale)
                << selector << locale << 2 << "12.25" << 12.25;
            QTest::addRow("%s selector, 2 decimals, 12.255", locale)
                << selector << locale << 2 << "12.255" << refused;
            QTest::addRow("%s selector, above the maximum", locale)
                << selector << locale << 2 << "30" << refused;
            QTest::addRow("%s averages, 7", locale) << averages << locale << 0 << "7" << 7.0;
            QTest::addRow("%s averages, 1.5", locale) << averages << locale << 0 << "1.5" << refused;
            QTest::addRow("%s averages, 1,5", locale) << averages << locale << 0 << "1,5" << refused;
            QTest::addRow("%s averages, 2.5", locale) << averages << locale << 0 << "2.5" << refused;
            QTest::addRow("%s averages, above the maximum", locale)
                << averages << locale << 0 << "25" << refused;
        }
    }
    void typedNumberReachesTheCalibrator()
    {
        QFETCH(QString, editor);
        QFETCH(QString, locale);
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(double, written);
        *GlobalTexts::instance()->locale() = QLocale(locale);
        const bool refused = std::isnan(written);
        if (editor == QLatin1String("selector")) {
            TabDisplay *page = m_rig->emulation;
            m_rig->tabs->setCurrentWidget(page);
            if (int(page->startButton()->id()) != 5) {
                QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
                QTRY_COMPARE(int(page->startButton()->id()), 5);
            }
            // Decimals as set by the user, not fixed by the signal.
            LivePageRig::prime()->prMode->setValue(0);
            LivePageRig::prime()->prDisplayDecimals->setValue(uchar(decimals));
            page->onEmulIntervalChanged();
            QCOMPARE(int(selector()->privateObject()->decimals), decimals);
            // A value the calibrator holds before.
            if (selector()->value() != 3.0)
                QVERIFY(typeInSelector(QStringLiteral("3")));
            QCOMPARE(m_rig->readHoldingDouble(119), 3.0);
            m_rig->messages.clear();
            const int from = m_rig->finished.size();
            typeInSelector(typed);
            QCOMPARE(m_rig->messages.size(), refused ? 1 : 0);
            if (refused) {
                QVERIFY2(m_rig->messages.first().startsWith(QStringLiteral("Значение ")),
                         qPrintable(m_rig->messages.first()));
                QCOMPARE(m_rig->indexOf(H::actEmulWriteValue, from), -1);
            }
            QCOMPARE(m_rig->readHoldingDouble(119), refused ? 3.0 : written);
            QCOMPARE(selector()->value(), refused ? 3.0 : written);
        } else {
            // The settings are written outside the reproduction.
            TabDisplay *page = m_rig->emulation;
            if (int(page->startButton()->id()) == 5) {
                QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
                QTRY_COMPARE(int(page->startButton()->id()), 4);
            }
            m_rig->tabs->setCurrentWidget(m_settings);
            QVERIFY(m_rig->sim.sim.control(QStringLiteral("set H 23 4")));
            QVERIFY(m_rig->click(m_settings->readButton(), H::actReadSettings));
            QCOMPARE(ModelSettings::instance()->prHardwareAverages->value(), 4);
            typeInSettings(typed);
            QCOMPARE(m_rig->messages.size(), refused ? 1 : 0);
            if (refused)
                QVERIFY2(m_rig->messages.first().contains(QStringLiteral("«Кол-во аппаратных усреднений»")),
                         qPrintable(m_rig->messages.first()));
            QCOMPARE(m_rig->readHolding(23, 1), QVector<quint16>{quint16(refused ? 4 : written)});
        }
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "tst_typednumbers.moc"
