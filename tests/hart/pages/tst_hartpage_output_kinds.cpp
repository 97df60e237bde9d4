// The loop-current page by the output kind the device reports, against hart-sim on the
// UDP link: the trim points, hints and fixed levels carry the output's own unit and end
// levels (a voltage output told by the METRAN-150's command 188, the 3051C LP's channel
// by command 70), and a trim takes a measurement only in the output's unit (the
// workstation's report carries its unit byte), else the value the user types.

#include "writes_given_rig.h"

#include "hart/ui/kit/ParameterField.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

using namespace WritesGiven;

namespace {

TabHartTrimCurrent *loopPage()
{
    return dynamic_cast<TabHartTrimCurrent *>(TabHandler::instance()->page(Tab::PageTrimCurrent));
}

// The texts of the message boxes shown, which are closed.
QStringList takeShown()
{
    QStringList out;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<MessageBox *>(w);
        if (!box || !box->isShown())
            continue;
        for (const QLabel *label : box->panel()->findChildren<QLabel *>())
            out << label->text();
        box->setShown(false);
    }
    return out;
}

bool passes(unsigned count)
{
    const HartHandler *engine = HartHandler::instance();
    const unsigned start = engine->passesDone();
    const bool passed = TestSupport::waitFor([&] { return engine->passesDone() - start >= count; }, 60000);
    QCoreApplication::processEvents();
    return passed;
}

QStringList frameTexts(const QList<Request> &sent, const QSet<int> &commands)
{
    QStringList out;
    for (const Request &r : sent) {
        if (commands.contains(r.command))
            out << QStringLiteral("%1 %2").arg(r.command).arg(QString::fromLatin1(r.data.toHex()));
    }
    out.removeDuplicates();
    return out;
}

} // namespace

class TstHartPageOutputKinds : public QObject {
    Q_OBJECT

    PageWrites m_writes;

    // The device read, its loop page shown; hart-sim reports the measured value in the unit.
    bool showDevice(const QString &type, const QStringList &options)
    {
        Rig &rig = m_writes.rig();
        // Shown anew: the new hart-sim is asked for its reports as the page shows.
        if (!rig.restartSim({device(type)}, options) || !rig.read(0) || !Rig::open(Tab::PageInfo) ||
            !Rig::open(Tab::PageTrimCurrent))
            return false;
        // The configuration the page gets as it is shown (its captions with it).
        HartHandler::instance()->ReadCurentAction();
        takeShown();
        return loopPage() && TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000);
    }

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    // The points, the fixed levels and the buttons in the output's unit; the output's
    // reading in its unit, and the workstation's measurement in the unit it reports.
    void pointsAndLevelsInTheOutputsUnit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QString>("picture");
        const QString volts = QStringLiteral("--current-unit 58"), amps = QStringLiteral("--current-unit 39");
        const QString pvVolts = QStringLiteral("PV_VoltOut|вольт"), pvAmps = QStringLiteral("Ток PV|мА");
        const QString navuVolts = QStringLiteral("Напряжение НАВУ|вольт"),
                      navuAmps = QStringLiteral("Ток НАВУ|мА");
        const QStringList currentLevels{"Фиксированный ток 4 мА", "Фиксированный ток 8 мА",
                                        "Фиксированный ток 12 мА", "Фиксированный ток 16 мА",
                                        "Фиксированный ток 20 мА"};
        // 5 V is a button of its own only strictly between the output's end levels.
        QTest::newRow("METRAN-150, voltage output")
            << "9979" << volts.split(' ') << "Подстройка напр-я 0,1 Вольт"
            << "Подстройка напр-я 5,0 Вольт"
            << QStringList{"Фикс-ное Напряж-е 0,1 В", "Фикс-ное Напряж-е 5 В"}
            << "Установить фикс-ное значение" << pvVolts << navuVolts << "output-metran-volts";
        QTest::newRow("METRAN-150, voltage output, mA measured")
            << "9979" << amps.split(' ') << "Подстройка напр-я 0,1 Вольт"
            << "Подстройка напр-я 5,0 Вольт"
            << QStringList{"Фикс-ное Напряж-е 0,1 В", "Фикс-ное Напряж-е 5 В"}
            << "Установить фикс-ное значение" << pvVolts << navuAmps << "output-metran-volts-ma";
        QTest::newRow("METRAN-150, current output")
            << "9979" << (QStringList{"--answer", "0:188:01"} + amps.split(' ')) << "Подстройка тока 4,0 мА"
            << "Подстройка тока 20,0 мА" << currentLevels << "Установить фиксированный ток" << pvAmps
            << navuAmps << "output-metran-current";
        QTest::newRow("3051C LP, 1...5 V")
            << "260F" << (QStringList{"--analog", "0:58:1:5"} + volts.split(' '))
            << "Подстройка напр-я 1,0 Вольт"
            << "Подстройка напр-я 5,0 Вольт" << QStringList{"Фикс-ное Напряж-е 1 В", "Фикс-ное Напряж-е 5 В"}
            << "Установить фикс-ное значение" << pvVolts << navuVolts << "output-lp-volts";
        QTest::newRow("3051C LP, 0...10 V")
            << "260F" << (QStringList{"--analog", "0:58:0:10"} + volts.split(' '))
            << "Подстройка напр-я 0,0 Вольт"
            << "Подстройка напр-я 10,0 Вольт"
            << QStringList{"Фикс-ное Напряж-е 0 В", "Фикс-ное Напряж-е 10 В", "Фикс-ное Напряж-е 5 В"}
            << "Установить фикс-ное значение" << pvVolts << navuVolts << "output-lp-volts-10";
        QTest::newRow("3051C LP, mA")
            << "260F" << (QStringList{"--analog", "0:39:4:20"} + amps.split(' ')) << "Подстройка тока 4,0 мА"
            << "Подстройка тока 20,0 мА" << currentLevels << "Установить фиксированный ток" << pvAmps
            << navuAmps << "output-lp-current";
    }
    void pointsAndLevelsInTheOutputsUnit()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, options);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QStringList, levels);
        QFETCH(QString, fix);
        QFETCH(QString, output);
        QFETCH(QString, measured);
        QFETCH(QString, picture);
        QVERIFY(showDevice(type, options));
        TabHartTrimCurrent *page = loopPage();
        QCOMPARE(page->lowerPointLabel()->text(), lower);
        QCOMPARE(page->upperPointLabel()->text(), upper);
        QStringList shown;
        for (const HRadioButton *b : page->fixedValueButtons())
            shown << b->text();
        QCOMPARE(shown, levels);
        QCOMPARE(page->fixButton()->text(), fix);
        // The row's caption and unit, as "caption|unit".
        auto row = [page](int r) {
            QLayoutItem *item = page->contentLayout()->itemAtPosition(r, 1);
            auto *field = item ? qobject_cast<ParameterField *>(item->widget()) : nullptr;
            if (!field || !field->parameter())
                return QStringLiteral("no row");
            return field->parameter()->name() + QLatin1Char('|') +
                   (field->unit() ? *field->unit() : QString());
        };
        QCOMPARE(row(10), output);
        // Once the workstation's report has come.
        QTRY_COMPARE_WITH_TIMEOUT(HartHandler::instance()->measuredUnit(),
                                  options.at(options.indexOf(QStringLiteral("--current-unit")) + 1).toInt(),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(row(11), measured, 30000);
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            m_writes.rig().window()->grab().save(QDir(dir).filePath(picture + QStringLiteral(".png")));
    }

    // A trim of a voltage output: a measurement in mA is no actual value (the press is
    // refused with a message and nothing is trimmed; the cancel leaves the fixed output
    // as the step entered it), one in volts is, and so is a typed value.
    void voltageTrimTakesOnlyVolts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("frames");
        const QString metranFix = QStringLiteral("40 3dcccccd");
        const QString metranLeave = QStringLiteral("40 00000000");
        const QString lpFix = QStringLiteral("66 013a3f800000");
        const QString lpLeave = QStringLiteral("66 013a7fa00000");
        // hart-sim reports 0.5 in the unit given; the value typed is 0.75.
        QTest::newRow("METRAN-150, mA report")
            << "9979" << QStringList{} << 39 << false << QStringList{metranFix, metranLeave};
        QTest::newRow("METRAN-150, V report")
            << "9979" << QStringList{} << 58 << false << QStringList{metranFix, "45 3f000000", metranLeave};
        QTest::newRow("METRAN-150, typed")
            << "9979" << QStringList{} << 39 << true << QStringList{metranFix, "45 3f400000", metranLeave};
        const QStringList lp = {"--analog", "0:58:1:5"};
        QTest::newRow("3051C LP, mA report") << "260F" << lp << 39 << false << QStringList{lpFix, lpLeave};
        QTest::newRow("3051C LP, V report")
            << "260F" << lp << 58 << false << QStringList{lpFix, "67 013a3f000000", lpLeave};
        QTest::newRow("3051C LP, typed")
            << "260F" << lp << 39 << true << QStringList{lpFix, "67 013a3f400000", lpLeave};
    }
    void voltageTrimTakesOnlyVolts()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, options);
        QFETCH(int, unit);
        QFETCH(bool, typed);
        QFETCH(QStringList, frames);
        QVERIFY(showDevice(
            type, options + QStringList{"--current", "0.5", "--current-unit", QString::number(unit)}));
        TabHartTrimCurrent *page = loopPage();
        QVERIFY(typeInto(Tab::PageTrimCurrent, page->dataSource, typed ? 1 : 0));
        Rig &rig = m_writes.rig();
        const int from = rig.requests().size();
        page->adjust4maButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma), 30000);
        QVERIFY2(page->trimHintLabel()->text().startsWith(QString::fromUtf8("Установлено фикс. напряжение")),
                 qPrintable(page->trimHintLabel()->text()));
        // Several reports of the workstation.
        QVERIFY(passes(3));
        const bool measured = !typed && unit == 58;
        if (typed)
            QVERIFY(typeInto(Tab::PageTrimCurrent, page->actual4mA, 0.75));
        else if (measured)
            QTRY_COMPARE_WITH_TIMEOUT(page->actual4mA->value(), 0.5, 30000);
        else
            QVERIFY(std::isnan(page->actual4mA->value()));
        takeShown();
        page->adjust4maButton()->click();
        if (typed || measured) {
            QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Idle), 30000);
        } else {
            QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma));
            const QStringList said = takeShown();
            QVERIFY2(
                said.join('|').contains(QString::fromUtf8("Ток НАВУ измерен в мА, а выход прибора — в В.")),
                qPrintable(said.join('|')));
            page->break4maButton()->click();
            QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        }
        QVERIFY(passes(3));
        QCOMPARE(frameTexts(rig.requestsSince(from), {40, 45, 66, 67}), frames);
        QVERIFY(!Tab::isExchangeLocked());
    }
};

QTEST_MAIN(TstHartPageOutputKinds)
#include "tst_hartpage_output_kinds.moc"
