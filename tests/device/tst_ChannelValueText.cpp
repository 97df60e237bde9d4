/*
 * Checks how a channel value becomes text. The status is looked at first and decides whether the
 * number appears at all or is replaced by a sign or a message; for a valid value the unit code
 * then picks a fixed unit or the user unit of the channel's position. The unit texts come from the
 * process-wide GlobalTexts, which has to be created before the first test, and userUnits() swaps
 * its list of user units while it runs.
 */
#include "ChannelsFixture.h"

#include <QLocale>
#include <QtTest>

using namespace ChannelsFixture;

class TestChannelValueText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { GlobalTexts::create(); }

    // The text of a value by its status.
    void byStatus_data()
    {
        // The expected numbers use the decimal sign of the system's locale, so the test holds with
        // a comma as well as with a point.
        const QString point = QLocale::system().decimalPoint();
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Rounded, not cut: 12.3456 with two decimals gives 12.35.
        QTest::newRow("valid, mA") << 12.3456 << 0 << 1 << 2
                                   << QStringLiteral("12") + point + QStringLiteral("35 мА");
        QTest::newRow("valid, mV") << -0.5 << 0 << 2 << 3
                                   << QStringLiteral("-0") + point + QStringLiteral("500 мВ");
        // Without decimals the separator goes too, and 7.6 rounds up to 8.
        QTest::newRow("valid, V, no decimals") << 7.6 << 0 << 3 << 0 << QStringLiteral("8 В");
        QTest::newRow("valid, °C") << 20.0 << 0 << 4 << 1
                                   << QStringLiteral("20") + point + QStringLiteral("0 °C");
        QTest::newRow("valid, Ω") << 100.0 << 0 << 5 << 1
                                  << QStringLiteral("100") + point + QStringLiteral("0 Ом");
        QTest::newRow("valid, Hz") << 50.0 << 0 << 6 << 1
                                   << QStringLiteral("50") + point + QStringLiteral("0 Гц");
        // Statuses 1 to 3 share the dash, which carries a blank on both sides. The valid number
        // 1.0 beside them must not show.
        QTest::newRow("status 1") << 1.0 << 1 << 1 << 2 << QStringLiteral(" – ");
        QTest::newRow("status 2") << 1.0 << 2 << 1 << 2 << QStringLiteral(" – ");
        QTest::newRow("status 3") << 1.0 << 3 << 1 << 2 << QStringLiteral(" – ");
        QTest::newRow("status 4") << 1.0 << 4 << 1 << 2 << QStringLiteral("Нет связи");
        // The status decides before the number is formatted, so NaN leaves no trace in the text.
        QTest::newRow("status 4, NaN") << double(NAN) << 4 << 1 << 2 << QStringLiteral("Нет связи");
        QTest::newRow("status 5") << 1.0 << 5 << 1 << 2 << QStringLiteral("↑");
        QTest::newRow("status 6") << 1.0 << 6 << 1 << 2 << QStringLiteral("↓");
        // Statuses without a text of their own show their number, up to 255, the largest that fits
        // the uchar.
        QTest::newRow("status 7") << 1.0 << 7 << 1 << 2 << QStringLiteral("Ошибка 7!");
        QTest::newRow("status 9") << 1.0 << 9 << 1 << 2 << QStringLiteral("Ошибка 9!");
        QTest::newRow("status 255") << 1.0 << 255 << 1 << 2 << QStringLiteral("Ошибка 255!");
    }
    void byStatus()
    {
        QFETCH(double, value);
        QFETCH(int, status);
        QFETCH(int, unit);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The fourth argument is the channel's position. It has no effect here, as the rows use
        // the unit codes 1 to 6.
        QCOMPARE(ModelChannels::valueText(value, uchar(status), uchar(unit), 0, decimals), text);
    }

    // Other unit codes take the user unit of the channel's position.
    void userUnits()
    {
        GlobalTexts *t = GlobalTexts::instance();
        GlobalTexts::replaceList(&t->listUserUnits,
                                 {EnumItem(QStringLiteral("кПа"), 0), EnumItem(QStringLiteral("м³/ч"), 1)});
        // Codes 0, 9 and 7 lie outside 1 to 6, so the second argument selects the entry of the
        // list.
        QCOMPARE(ModelChannels::unitText(0, 0), QStringLiteral("кПа"));
        QCOMPARE(ModelChannels::unitText(9, 1), QStringLiteral("м³/ч"));
        // Position 2 lies behind the two entries and gives an empty text.
        QCOMPARE(ModelChannels::unitText(7, 2), QString());
        QCOMPARE(ModelChannels::valueText(2, 0, 0, 0, 0), QStringLiteral("2 кПа"));
        GlobalTexts::replaceList(&t->listUserUnits, {});
        // The blank between number and unit stays even when the unit is empty.
        QCOMPARE(ModelChannels::valueText(2, 0, 0, 0, 0), QStringLiteral("2 "));
    }
};

QTEST_MAIN(TestChannelValueText)
#include "tst_ChannelValueText.moc"
