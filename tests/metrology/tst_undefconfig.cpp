/*
 * Checks UndefConfig, which computes measurement uncertainty for a calibration point, with the
 * parameter rows, reference lists, settings and thermocouple types it relies on. A test builds a
 * config, sets coefficients and choices, calls setMode with a kind and two source codes, then
 * passes an UndefPoint to uncertainty(). That call returns the expanded value and writes its terms
 * into the point's budget text, which parseBudget turns back into numbers for comparison. Each
 * test builds its own config, but the catalogue and the global texts are shared by the whole run.
 */
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "metrology/EtalonCatalog.h"
#include "metrology/ThermocoupleNsx.h"
#include "metrology/UndefConfig.h"

#include <QtTest>

#include <cmath>

using Terms = QList<QPair<QString, double>>;
Q_DECLARE_METATYPE(Terms)

class TestUndefConfig : public QObject {
    Q_OBJECT

private:
    // Rows shown, numbered from 1 as displayed.
    static QList<int> shownRows(const UndefValueSet &set)
    {
        // The 1-based numbers let the expected lists be read against the table on screen: a set
        // whose first, sixth and seventh rows are shown gives {1, 6, 7}.
        QList<int> shown;
        for (int i = 0; i < set.rows.size(); ++i)
            if (set.rows.at(i)->shown)
                shown << i + 1;
        return shown;
    }

    // Budget text as (name, value) pairs; "-" becomes NaN.
    static Terms parseBudget(const QString &text)
    {
        // For "u(p1):\t0.01" the separator is found at 5, so the name is "u(p1)" and the number
        // starts at 7. Order and repeated names are kept, because the tests index terms by
        // position.
        Terms terms;
        // Splitting empty text still gives one empty line, which has no separator, so an empty
        // budget yields an empty list. A trailing newline would empty the result in the same way,
        // so the budget has to end with its last term.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const int tab = line.indexOf(QStringLiteral(":\t"));
            // One malformed line discards the terms already read, so a damaged budget shows up as
            // a size mismatch in verifyTerms and not as a shorter list that looks valid.
            if (tab < 0)
                return {};
            const QString value = line.mid(tab + 2);
            terms << qMakePair(line.left(tab), value == QLatin1String("-") ? qQNaN() : value.toDouble());
        }
        return terms;
    }

    // Compares a budget with the expected terms by position: names exactly, numbers within a
    // tolerance, and NaN as the mark for a term that must be shown as "-". A failed check here
    // returns from this helper only; the calling test runs on, although Qt Test has already
    // recorded the failure.
    static void verifyTerms(const QString &budget, const Terms &expected)
    {
        // Division by a zero sensitivity would print as infinity, so the raw text is searched
        // before parsing. Terms without a value must read "-".
        QVERIFY2(!budget.contains(QLatin1String("inf"), Qt::CaseInsensitive), qPrintable(budget));
        const Terms actual = parseBudget(budget);
        // The sizes must agree before the loop, which indexes both lists with the same counter.
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(actual[i].first, expected[i].first);
            // NaN compares unequal to everything, itself included, so it needs its own branch; the
            // difference test below would fail even when both sides are NaN.
            if (std::isnan(expected[i].second))
                QVERIFY2(std::isnan(actual[i].second), qPrintable(actual[i].first));
            else
                QVERIFY2(std::fabs(actual[i].second - expected[i].second) <= 1.5e-9,
                         qPrintable(actual[i].first));
        }
    }

    // Returns a new point for each use, because uncertainty() writes into the point it is given.
    // Fields not set here, such as measureError and the spans, keep their defaults, and tests that
    // need them set them afterwards.
    static UndefPoint pressurePoint()
    {
        UndefPoint p;
        p.etalonValue = 1.6L;
        p.etalonU = 0.01L;
        p.deviceU = 0;
        p.deviceSignal = 12;
        return p;
    }

private slots:
    // Qt Test runs this slot once before the other tests, so the global texts exist before the
    // first UndefConfig is built.
    void initTestCase() { GlobalTexts::create(); }

    void catalogue()
    {
        const EtalonCatalog &c = EtalonCatalog::instance();
        // The catalogue must be one object with a stable address: other tests compare the list
        // pointers held by parameters with pointers into this instance.
        QCOMPARE(&c, &EtalonCatalog::instance());
        QCOMPARE(c[EtalonCatalog::SensorKinds].size(), 2);
        QCOMPARE(c[EtalonCatalog::Families].size(), 5);
        QCOMPARE(c[EtalonCatalog::Families].last().text, QStringLiteral("Пользовательский"));
        QCOMPARE(int(c[EtalonCatalog::Families].last().code), 4);
        QCOMPARE(c[EtalonCatalog::ModelsFamily0].size(), 9);
        QCOMPARE(c[EtalonCatalog::ModelsFamily1].size(), 16);
        // Codes in this list must equal positions 0 to 15. A model inserted in the middle would
        // shift the codes after it and break this check.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(int(c[EtalonCatalog::ModelsFamily1].at(i).code), i);
        // Here the code is the rank itself and not a position: the first entry, "2", has code 2,
        // so a stored rank cannot be used as an index into the list.
        QCOMPARE(c[EtalonCatalog::Ranks23].first().text, QStringLiteral("2"));
        QCOMPARE(int(c[EtalonCatalog::Ranks23].first().code), 2);
        QCOMPARE(EtalonCatalog::setterKinds().at(1).text, QStringLiteral("Термостат"));
        QCOMPARE(&EtalonCatalog::setterKinds(), &EtalonCatalog::setterKinds());
    }

    // Each row is a family, a model and whether a rank applies. Families 0 and 1 depend on the
    // model, so both answers are covered for them; 2/200 shows that family 2 accepts a model
    // number far outside the lists above, and family -1 must give false.
    void hasRank_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("rank");
        QTest::newRow("0/0") << 0 << 0 << true;
        QTest::newRow("0/2") << 0 << 2 << false;
        QTest::newRow("0/7") << 0 << 7 << true;
        QTest::newRow("0/8") << 0 << 8 << false;
        QTest::newRow("1/3") << 1 << 3 << true;
        QTest::newRow("1/10") << 1 << 10 << true;
        QTest::newRow("1/11") << 1 << 11 << false;
        QTest::newRow("1/13") << 1 << 13 << true;
        QTest::newRow("1/14") << 1 << 14 << false;
        QTest::newRow("2/200") << 2 << 200 << true;
        QTest::newRow("3/0") << 3 << 0 << true;
        QTest::newRow("4/0") << 4 << 0 << false;
        QTest::newRow("-1/0") << -1 << 0 << false;
    }

    void hasRank()
    {
        QFETCH(int, family);
        QFETCH(int, model);
        QFETCH(bool, rank);
        QCOMPARE(EtalonCatalog::hasRank(family, model), rank);
    }

    void construction()
    {
        UndefConfig config;
        QVERIFY(config.enabled);
        QCOMPARE(config.kind(), 0);
        const UndefValueSet &set = *config.values();
        QCOMPARE(set.rows.size(), 23);
        // A new set holds rank 1 while its list is Ranks23, which starts at 2. The stored code is
        // fitted to its list by setMode, as rebindsReferenceLists checks.
        QCOMPARE(int(set.etalonRang->value()), 1);
        QCOMPARE(set.etalonRang->items(), &EtalonCatalog::instance()[EtalonCatalog::Ranks23]);
        QCOMPARE(shownRows(set), QList<int>({1, 6, 7}));
        QCOMPARE(set.limitLo->value(), -9999999.0);
        QCOMPARE(set.limitHi->value(), 9999999.0);
        QCOMPARE(set.defEtalon->formulaRow->name(), QStringLiteral("Погрешность эталона"));
        QCOMPARE(set.defEtalon->formulaRow->value(), QStringLiteral("Δэ = A + B × |Сигнал|"));
        QVERIFY(!set.defEtalon->formulaRow->isEditable());
        // The formula row comes first and the two coefficients follow in A, B order, the same
        // order in which the coefficient keys appear in the settings file.
        QCOMPARE(set.defDY->parameters(),
                 QList<HParameter *>({set.defDY->formulaRow, set.defDY->coeffA, set.defDY->coeffB}));
        QCOMPARE(&set.etalonClass->name(), &set.thermClass->name()); // one shared "Вид"
    }

    // Each row gives a mode, the choices made in the set and the row numbers that must then be
    // visible. In the rtd cases row 5 appears exactly where hasRank is true, row 4 is absent for
    // families 2 and 4, and thermClass 1 replaces rows 17 and 18 with row 19. Measure source 2
    // adds rows 10 and 11, while kind 6 with source 2 for both shows nothing.
    void shownRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("etalonSource");
        QTest::addColumn<int>("measureSource");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mod");
        QTest::addColumn<int>("thermClass");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("rtd family 1")
            << 1 << 2 << 1 << 1 << 3 << 0 << QList<int>{1, 3, 4, 5, 7, 9, 13, 14, 15, 16, 17, 18};
        QTest::newRow("rtd thermostat")
            << 1 << 1 << 2 << 1 << 3 << 1 << QList<int>{1, 3, 4, 5, 7, 10, 11, 13, 14, 15, 16, 19};
        QTest::newRow("rtd family 0 model 8")
            << 1 << 1 << 1 << 0 << 8 << 0 << QList<int>{1, 3, 4, 7, 13, 14, 15, 16, 17, 18};
        QTest::newRow("rtd family 2")
            << 1 << 1 << 1 << 2 << 0 << 0 << QList<int>{1, 3, 5, 7, 13, 14, 15, 16, 17, 18};
        QTest::newRow("rtd user family")
            << 3 << 1 << 1 << 4 << 0 << 0 << QList<int>{1, 3, 6, 7, 13, 14, 15, 16, 17, 18};
        QTest::newRow("thermocouple")
            << 2 << 1 << 1 << 1 << 3 << 0 << QList<int>{1, 6, 7, 8, 13, 14, 15, 16, 17, 18};
        QTest::newRow("pressure") << 5 << 4 << 2 << 1 << 3 << 0 << QList<int>{1, 7, 9, 10, 11, 20, 21};
        QTest::newRow("secondary") << 6 << 2 << 2 << 1 << 3 << 0 << QList<int>{};
    }

    void shownRows()
    {
        QFETCH(int, kind);
        QFETCH(int, etalonSource);
        QFETCH(int, measureSource);
        QFETCH(int, type);
        QFETCH(int, mod);
        QFETCH(int, thermClass);
        QFETCH(QList<int>, rows);
        UndefConfig config;
        UndefValueSet &set = *config.values();
        // Family, model and setter kind are in place before setMode, since the expected rows
        // depend on them as well as on its three arguments.
        set.etalonType->setValue(uchar(type));
        set.etalonMod->setValue(uchar(mod));
        set.thermClass->setValue(uchar(thermClass));
        config.setMode(kind, etalonSource, measureSource);
        QCOMPARE(config.kind(), kind);
        QCOMPARE(set.kind(), kind);
        QCOMPARE(shownRows(set), rows);
    }

    // Follows one config through changes of family and kind, checking which catalogue lists its
    // parameters point to and how stored codes are adapted.
    void rebindsReferenceLists()
    {
        UndefConfig config;
        UndefValueSet &set = *config.values();
        const EtalonCatalog &c = EtalonCatalog::instance();
        set.etalonType->setValue(0);
        set.etalonMod->setValue(8);
        config.setMode(1, 1, 1);
        // The kind decides this value: kind 1 gives 0 here, and the switch to kind 2 at the end
        // gives 1.
        QCOMPARE(int(set.etalonClass->value()), 0);
        QCOMPARE(set.etalonMod->items(), &c[EtalonCatalog::ModelsFamily0]);
        QCOMPARE(set.etalonRang->items(), &c[EtalonCatalog::Ranks12]);
        // Rank 1 survives because Ranks12 contains it. The move to family 1 below brings in
        // Ranks23, where 1 has no entry, and the value becomes 2, the first code of that list.
        QCOMPARE(int(set.etalonRang->value()), 1);
        set.etalonType->setValue(1);
        config.setMode(1, 1, 1);
        QCOMPARE(set.etalonMod->items(), &c[EtalonCatalog::ModelsFamily1]);
        QCOMPARE(int(set.etalonRang->value()), 2); // code 1 is not among "2", "3"
        config.setMode(2, 1, 1);
        QCOMPARE(int(set.etalonClass->value()), 1);
    }

    // Saves changed settings, checks the names and order of the keys in the file, then loads them
    // into a second config. exchangeSettings serves both directions; the first argument of open()
    // decides, true for writing and false for reading.
    void settingsRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        {
            // The writing config and store live in this inner block, so both are gone before the
            // file is read and nothing in memory can stand in for what was saved.
            UndefConfig config;
            UndefValueSet &set = *config.values();
            set.etalonType->setValue(3);
            set.coeffAt->setValue(0.25);
            set.defAF->coeffB->setValue(0.004);
            set.defDY->coeffA->setValue(-7);
            ConfiguratorBackendDirect store;
            QVERIFY(store.open(true, path));
            store.beginGroup(QStringLiteral("VERIFICATION"));
            config.exchangeSettings(&store);
            store.endGroup();
            QVERIFY(store.close());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList keys;
        // Takes the text before the first "=" of each line. The section header has no "=" and
        // drops out.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.contains('='))
                keys << QString::fromUtf8(line.left(line.indexOf('=')));
        // The whole list is compared, so a renamed, added, dropped or reordered key fails here.
        // Renaming one would also leave values in existing files unfound.
        QCOMPARE(
            keys,
            QStringList({"prLimitLo",    "prLimitHi", "prEtalonClass", "prEtalonType",    "prEtalonMod",
                         "prEtalonRang", "prCoeffUe", "prCoeffAt",     "prEtalonCompAcc", "prMeasureCompAcc",
                         "prThermClass", "aeCoeffA",  "aeCoeffB",      "amCoeffA",        "amCoeffB",
                         "ueCoeffA",     "ueCoeffB",  "usCoeffA",      "usCoeffB",        "uhCoeffA",
                         "uhCoeffB",     "uwCoeffA",  "uwCoeffB",      "unCoeffA",        "unCoeffB",
                         "psCoeffA",     "psCoeffB",  "ysCoeffA",      "ysCoeffB"}));

        UndefConfig loaded;
        ConfiguratorBackendDirect store;
        QVERIFY(store.open(false, path));
        QVERIFY(store.beginGroup(QStringLiteral("VERIFICATION")));
        loaded.exchangeSettings(&store);
        store.endGroup();
        store.close();
        const UndefValueSet &set = *loaded.values();
        QCOMPARE(int(set.etalonType->value()), 3);
        QCOMPARE(set.coeffAt->value(), 0.25);
        QCOMPARE(set.defAF->coeffB->value(), 0.004);
        QCOMPARE(set.defDY->coeffA->value(), -7.0);
        QCOMPARE(shownRows(set), QList<int>({1, 6, 7})); // loading changes no shown flags
    }

    // Values beyond their limits are named, never clamped.
    void loadingRefusesBeyondLimits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 12000 and 60 lie beyond the limits of their parameters. Rank 7 is in neither of the rank
        // lists used here, yet it is a value that loading accepts.
        file.write("[VERIFICATION]\naeCoeffA=12000\nprEtalonCompAcc=60\nprEtalonRang=7\n");
        file.close();
        UndefConfig config;
        ConfiguratorBackendDirect store;
        QVERIFY(store.open(false, path));
        QVERIFY(store.beginGroup(QStringLiteral("VERIFICATION")));
        // The defaults are taken before loading, so the checks at the end can show that refused
        // values left them untouched.
        const double coeffA = config.values()->defEtalon->coeffA->value();
        const double compAcc = config.values()->etalonCompAcc->value();
        config.exchangeSettings(&store);
        store.endGroup();
        QStringList unread;
        for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
            unread << v.key;
        store.close();
        // The names come in the order of the exchange, not of the file, where aeCoeffA stands
        // first. Keys absent from the file are not reported: only three are present, and just the
        // two refused ones are listed.
        QCOMPARE(unread, QStringList({QStringLiteral("prEtalonCompAcc"), QStringLiteral("aeCoeffA")}));
        QCOMPARE(config.values()->defEtalon->coeffA->value(), coeffA);
        QCOMPARE(config.values()->etalonCompAcc->value(), compAcc);
        QCOMPARE(int(config.values()->etalonRang->value()), 7);
    }

    // Types take effect only in a thermocouple mode: under kind 1 the reference stays at -1. Under
    // kind 2 the device takes type 5 as given, while 13 for the reference ends as type 0.
    void thermocoupleTypes()
    {
        UndefConfig config;
        config.setMode(1, 1, 1);
        config.setThermocoupleTypes(13, 5);
        QCOMPARE(config.etalonThermocouple()->type(), -1);
        config.setMode(2, 1, 1);
        config.setThermocoupleTypes(13, 5);
        QCOMPARE(config.etalonThermocouple()->type(), 0);
        QCOMPARE(config.deviceThermocouple()->type(), 5);
    }

    void scaleValue()
    {
        UndefScaleValue v(QStringLiteral("ae"), QStringLiteral("c"), QStringLiteral("f"));
        v.coeffA->setValue(0.1);
        v.coeffB->setValue(0.002);
        // A + B × |signal| gives 0.1 + 0.002 × 50 = 0.2. The absolute value makes -50 give the
        // same result, and a NaN signal must pass through as NaN.
        QVERIFY(std::fabs(double(v.value(50)) - 0.2) < 1e-12);
        QCOMPARE(double(v.value(-50)), double(v.value(50)));
        QVERIFY(std::isnan(v.value(qQNaN())));
    }

    // The published example: zero coefficients, reference uncertainty 0.01.
    void pressureExample()
    {
        UndefConfig config;
        config.setMode(5, 2, 2);
        UndefPoint p = pressurePoint();
        // The only nonzero contribution is 0.01, so the combined value is 0.01 and the expanded
        // one is twice that, 0.02.
        QCOMPARE(double(config.uncertainty(p)), 0.02);
        QCOMPARE(p.budget, QStringLiteral("uc(px):\t0.01\nu(p1):\t0.01\nu(ps):\t0\nu(δps):\t0\n"
                                          "uc(pk):\t0\nu(p2):\t0\nu(δpk):\t0\nU:\t0.02"));
    }

    // Covers the terms that the instruments add: a step in the reference side's error at signal
    // 100, and the conversion of the device's measuring error by the ratio of the spans.
    void pressureTerms()
    {
        UndefConfig config;
        config.setMode(5, 3, 1);
        UndefPoint p = pressurePoint();
        p.etalonSignal = 100;
        p.measureError = 0.3;
        // Text already in the budget is kept and the terms follow on a new line. The heading has 7
        // characters, so mid(8) below skips it together with its newline.
        p.budget = QStringLiteral("точка 1");
        config.uncertainty(p);
        QVERIFY(p.budget.startsWith(QStringLiteral("точка 1\nuc(px):\t")));
        verifyTerms(p.budget.mid(8), {{"uc(px)", std::sqrt(0.01 * 0.01 + 0.001 / 3 * 0.001 / 3)},
                                      {"u(p1)", 0.01},
                                      {"u(ps)", 0},
                                      {"u(δps)", 0.001 / 3},
                                      {"uc(pk)", 0.1},
                                      {"u(p2)", 0},
                                      {"u(δpk)", 0.1}, // no spans: R = 1
                                      {"U", 2 * std::sqrt(0.01 * 0.01 + 0.001 / 3 * 0.001 / 3 + 0.01)}});
        UndefPoint q = pressurePoint();
        // Above 100 the reference error doubles from 0.001 to 0.002; the first point, at exactly
        // 100, still belongs to the lower step. With spans 16 and 4 the ratio is 4, so the device
        // term is 0.3 / 3 / 4 = 0.025.
        q.etalonSignal = 200;
        q.measureError = 0.3;
        q.signalSpan = 16;
        q.valueSpan = 4;
        config.uncertainty(q);
        const Terms terms = parseBudget(q.budget);
        QVERIFY(std::fabs(terms[3].second - 0.002 / 3) < 1e-9);
        QVERIFY(std::fabs(terms[6].second - 0.025) < 1e-9);
    }

    void missingReference()
    {
        UndefConfig config;
        // Reference source 0 leaves u(δps) without a value. The gap must spread to uc(px) and U,
        // while the terms of the device side keep their numbers.
        config.setMode(5, 0, 2);
        UndefPoint p = pressurePoint();
        QVERIFY(std::isnan(config.uncertainty(p)));
        verifyTerms(p.budget, {{"uc(px)", qQNaN()},
                               {"u(p1)", 0.01},
                               {"u(ps)", 0},
                               {"u(δps)", qQNaN()},
                               {"uc(pk)", 0},
                               {"u(p2)", 0},
                               {"u(δpk)", 0},
                               {"U", qQNaN()}});
    }

    // A NaN reference value, or a kind with no budget of its own, returns NaN and leaves the
    // budget text as it was. This differs from missingReference, where the terms are still
    // written, some of them as "-".
    void noValue()
    {
        UndefConfig config;
        config.setMode(5, 2, 2);
        UndefPoint p = pressurePoint();
        p.etalonValue = qQNaN();
        p.budget = QStringLiteral("kept");
        QVERIFY(std::isnan(config.uncertainty(p)));
        QCOMPARE(p.budget, QStringLiteral("kept"));
        for (int kind : {0, 3, 4, 6}) {
            config.setMode(kind, 2, 2);
            UndefPoint q = pressurePoint();
            QVERIFY(std::isnan(config.uncertainty(q)));
            QVERIFY(q.budget.isEmpty());
        }
    }

    // A resistance-thermometer budget worked by hand.
    void resistanceBudget()
    {
        UndefConfig config;
        UndefValueSet &set = *config.values();
        set.coeffUe->setValue(0.01);
        set.coeffAt->setValue(0.02);
        set.defDT->coeffA->setValue(0.01);
        set.defAF1->coeffA->setValue(0.02);
        set.defAF2->coeffA->setValue(0.03);
        set.defAF->coeffA->setValue(0.5); // not used with a calibrator as setter
        config.setMode(1, 3, 1);
        // The device has 100 × 0.00385 = 0.385 Ω per degree, which turns ohms into degrees: u(t2)
        // = 0.002 / 0.385 = 0.005194805 and u(δtk) = 0.02 / 3 / 0.385 = 0.017316017. U is twice
        // the root of the summed squares of uc(tx) and uc(tk): 2 × √(0.014244² + 0.027571²) =
        // 0.062067.
        UndefPoint p;
        p.etalonValue = 100;
        p.etalonU = 0.005L;
        p.deviceU = 0.002L;
        p.etalonSignal = 30; // up to 100 Ω: 0.001
        p.measureError = 0.02L;
        p.etalonRt = 25.5L;
        p.deviceR0 = 100;
        p.deviceA = 0.00385L;
        QVERIFY(std::fabs(double(config.uncertainty(p)) - 0.062066570900) < 1e-11);
        verifyTerms(p.budget, {{"uc(tx)", 0.014244332760},
                               {"u(t1)", 0.005},
                               {"u(ts)", 0.002886751346},
                               {"u(δtc)", 0.005},
                               {"u(δts)", 0.003351768058},
                               {"u(δtT)", 0.011547005384},
                               {"uc(tk)", 0.027571067989},
                               {"u(t2)", 0.005194805195},
                               {"u(δtk)", 0.017316017316},
                               {"u(δtF1)", 0.017320508076},
                               {"u(δtF2)", 0.011547005384},
                               {"U", 0.062066570900}});

        // No setMode call follows, so this shows that uncertainty() reads the setter kind when it
        // runs. Value 1 replaces the F1 and F2 terms with a single u(δtF), 0.5 / √3 = 0.288675135,
        // taken from defAF.
        set.thermClass->setValue(1);
        UndefPoint q = p;
        // The copy carries the budget written for p, and new terms are appended to existing text.
        // Without clearing, the old F1 and F2 lines would fail the checks below.
        q.budget.clear();
        config.uncertainty(q);
        QVERIFY(q.budget.contains(QStringLiteral("\nu(δtF):\t0.288675135\nU:\t")));
        QVERIFY(!q.budget.contains(QStringLiteral("u(δtF1)")));
        QVERIFY(!q.budget.contains(QStringLiteral("u(δtF2)")));
    }

    // With deviceA at 0 the device's ohms cannot be turned into degrees. Both converted device
    // terms and U must become NaN, shown as "-", and the reference side must be unaffected.
    void zeroSensitivityShowsNoValue()
    {
        UndefConfig config;
        config.setMode(1, 2, 2);
        UndefPoint p;
        p.etalonValue = 100;
        p.deviceU = 0.002L;
        p.deviceSignal = 138.5L;
        p.etalonRt = 25.5L;
        p.deviceR0 = 100;
        p.deviceA = 0; // no sensitivity of the device
        QVERIFY(std::isnan(config.uncertainty(p)));
        const Terms terms = parseBudget(p.budget);
        QVERIFY(!p.budget.contains(QLatin1String("inf")));
        QCOMPARE(terms[7].first, QStringLiteral("u(t2)"));
        QVERIFY(std::isnan(terms[7].second));
        QVERIFY(std::isnan(terms[8].second));
        QVERIFY(std::isnan(terms.last().second));
        QVERIFY(!std::isnan(terms[0].second)); // the reference side still has its value
    }

    // Here uncertainty() also fills in the point: it derives signals and sensitivities from the
    // two temperatures, so the test reads them back from p and uses them to work out the expected
    // terms.
    void thermocoupleBudget()
    {
        UndefConfig config;
        config.setMode(2, 3, 1);
        config.setThermocoupleTypes(5, 5);
        UndefPoint p;
        p.etalonValue = 100;
        p.deviceValue = 100;
        p.etalonU = 0.01L;
        p.deviceU = 0.001L;
        p.measureError = 0.003L;
        const long double u = config.uncertainty(p);
        QVERIFY(!std::isnan(u));
        // IEC 60584: E(100 °C) = 4.096 mV; the slope of K near 100 °C is 0.0413 mV/K
        QVERIFY(std::fabs(double(p.deviceSignal) - 4.096230) < 1e-6);
        QVERIFY(std::fabs(double(p.etalonSignal) - 4.096230) < 1e-6);
        QVERIFY(std::fabs(double(p.etalonSensitivity) - 0.0413) < 0.0003);
        // Both sides have the same type and the same temperature, so their sensitivities must
        // agree.
        QCOMPARE(double(p.deviceSensitivity), double(p.etalonSensitivity));
        const Terms terms = parseBudget(p.budget);
        QStringList names;
        for (const auto &t : terms)
            names << t.first;
        QCOMPARE(names, QStringList({"uc(tx)", "u(t1)", "u(ts)", "u(δtc)", "u(δts)", "u(δtT)", "u(δtX1)",
                                     "uc(tk)", "u(t2)", "u(δtk)", "u(δtF1)", "u(δtF2)", "u(δtXC)", "U"}));
        // Signal errors become degrees through the sensitivity: with about 0.0413 mV/K, 0.001 / 3
        // gives roughly 0.008 °C here and 0.001 gives roughly 0.024 °C for u(t2).
        QVERIFY(std::fabs(terms[4].second - 0.001 / (3 * double(p.etalonSensitivity))) < 1e-9);
        QVERIFY(std::fabs(terms[8].second - 0.001 / double(p.deviceSensitivity)) < 1e-9);
        QCOMPARE(terms[12].second, 0.05);

        // Outside the type's range the sensitivity is 0: no value, never inf.
        UndefPoint out;
        // Only the reference temperature is out of range. Its signal is NaN and the terms that
        // need its sensitivity lose their value, while uc(tk), term 7, still has one because the
        // device stays at 100.
        out.etalonValue = 2000;
        out.deviceValue = 100;
        out.measureError = 0.003L;
        QVERIFY(std::isnan(config.uncertainty(out)));
        QCOMPARE(double(out.etalonSensitivity), 0.0);
        QVERIFY(std::isnan(out.etalonSignal));
        const Terms outTerms = parseBudget(out.budget);
        QVERIFY(!out.budget.contains(QLatin1String("inf")));
        QVERIFY(std::isnan(outTerms[4].second));
        QVERIFY(std::isnan(outTerms[0].second));
        QVERIFY(!std::isnan(outTerms[7].second));
    }
};

// Generates a main() with a core application and no GUI, so the tests run without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestUndefConfig)
#include "tst_undefconfig.moc"
