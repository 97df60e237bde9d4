/*
 * Drives ConfiguratorBackendDirect through saves and loads in a temporary folder and checks both
 * the exact bytes in the file and the values that come back. The same group, key and array calls
 * serve both directions: a store opened for writing takes the values from the caller's variables,
 * one opened for reading fills them in. Most tests pass such calls as an Exchange to save() or
 * load(), which make a new store every time, so nothing but the files on disk links the two. Tests
 * that need the store's own reports, such as unread values, untaken lines or errors, open it
 * themselves and follow the order open, beginGroup, values, endGroup, close. The later tests also
 * work with the ".save" and ".delete" files beside the target, which carry a replacement through.
 */
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {
// A file that cannot be opened gives a marker text, so a failed comparison shows it apart from a
// file that is there but empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Truncate matters when a longer file is already there, since its tail would otherwise stay behind
// the new bytes. A short write counts as a failure too; the file is closed when f goes out of
// scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// ParameterEnum gets the address of this list, so it lives at namespace scope and outlasts the
// parameters. Only codes 1 and 2 are listed; 200 and 255 in the rows below are deliberately not
// among them.
const QList<EnumItem> kItems{{QStringLiteral("один"), 1}, {QStringLiteral("два"), 2}};
} // namespace

using Exchange = std::function<void(ConfiguratorBackend *)>;
// Lets QtTest keep an Exchange in a data column and hand it back through QFETCH; without it
// addColumn<Exchange>() does not compile.
Q_DECLARE_METATYPE(Exchange)

class TestIniStore : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and again before every data row, so no row sees
    // files left by another.
    void init();
    void parameterRoundTrip_data();
    void parameterRoundTrip();
    void readConversions_data();
    void readConversions();
    void valueRoundTrip_data();
    void valueRoundTrip();
    void fileLayout_data();
    void fileLayout();
    void storedForms_data();
    void storedForms();
    void entrySearchOrder();
    void groupSearch_data();
    void groupSearch();
    void timesBeyondLimitsAreNamed_data();
    void timesBeyondLimitsAreNamed();
    void syncIntClamps_data();
    void syncIntClamps();
    void missingFileKeepsValues();
    void safeReplacement();
    void interruptedSaveIsRecovered_data();
    void interruptedSaveIsRecovered();
    void failedSaveKeepsTarget_data();
    void failedSaveKeepsTarget();
    void readOnlyFolder();
    void groupOverflow();
    void encryptedOperationsStoreNothing();

private:
    // The folder is replaced before each row, so the path must be asked for anew and not kept
    // across tests.
    QString path(const QString &name = QStringLiteral("conf.ini")) const { return m_dir->filePath(name); }
    bool save(const QString &file, const Exchange &exchange);
    void load(const QString &file, const Exchange &exchange);

    // Owns the folder of the current row.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestIniStore::init()
{
    // Resetting the pointer deletes the previous QTemporaryDir object, which removes its folder
    // with all files in it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Returns what close() reports, because the file is put in place at the latest there and a failed
// save shows in that result. The callback runs while the group text is still being collected.
bool TestIniStore::save(const QString &file, const Exchange &exchange)
{
    ConfiguratorBackendDirect store;
    store.open(true, file);
    exchange(&store);
    return store.close();
}

// The variables the callback captured hold the result. Those whose key is missing keep what they
// had, so callers set a recognisable start value first.
void TestIniStore::load(const QString &file, const Exchange &exchange)
{
    ConfiguratorBackendDirect store;
    store.open(false, file);
    exchange(&store);
    store.close();
}

// Every kind written and read back; the line in the file is the value text
// that the file format gives (C-locale numbers, ISO dates, codes of enums).
void TestIniStore::parameterRoundTrip_data()
{
    // The kind is the number that makeParameter() switches on.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("written"); // value set before the save
    QTest::addColumn<QByteArray>("line"); // the entry line in the file

    QTest::newRow("double") << 0 << "0.1" << QByteArray("p=0.1");
    QTest::newRow("double negative exponent") << 0 << "-1.25e-07" << QByteArray("p=-1.25e-07");
    // NaN is unequal to itself, so the test compares texts and not numbers; "nan" equals "nan".
    QTest::newRow("double NaN") << 0 << "nan" << QByteArray("p=nan");
    QTest::newRow("int") << 1 << "-123456" << QByteArray("p=-123456");
    QTest::newRow("enum listed") << 2 << "2" << QByteArray("p=2");
    // A code outside the list is written and read back as it is, not replaced by a listed one.
    QTest::newRow("enum unlisted code") << 2 << "200" << QByteArray("p=200");
    QTest::newRow("string cyrillic") << 3 << "Датчик №5 = [ok]" << QByteArray("p=Датчик №5 = [ok]");
    // A leading @ marks the special forms, so a text that starts with one gets a second @ in
    // front, which reading takes off again.
    QTest::newRow("string with at") << 3 << "@home" << QByteArray("p=@@home");
    // In the file the line end is a backslash and the letter n, so the entry stays on one line.
    QTest::newRow("string two lines")
        << 3 << "строка 1\nстрока 2" << QByteArray("p=@Lines(строка 1\\nстрока 2)");
    QTest::newRow("string enum") << 4 << "кПа" << QByteArray("p=кПа");
    QTest::newRow("time") << 5 << "10:20:30.500" << QByteArray("p=10:20:30.500");
    QTest::newRow("date") << 6 << "2024-02-29" << QByteArray("p=2024-02-29");
    // Zero milliseconds are left out of the file, while the value text of the test always shows
    // them; hence ".000" on one side and nothing on the other.
    QTest::newRow("time whole seconds") << 5 << "10:20:30.000" << QByteArray("p=10:20:30");
    QTest::newRow("time midnight") << 5 << "00:00:00.000" << QByteArray("p=00:00:00");
    QTest::newRow("date time") << 7 << "2024-02-29T23:59:58.000" << QByteArray("p=2024-02-29T23:59:58");
    QTest::newRow("date time with ms")
        << 7 << "2024-02-29T23:59:58.250" << QByteArray("p=2024-02-29T23:59:58.250");
    QTest::newRow("host address") << 8 << "10.1.2.3" << QByteArray("p=10.1.2.3");
    QTest::newRow("host address v6") << 8 << "fe80::1" << QByteArray("p=fe80::1");
    QTest::newRow("path") << 9 << "C:/Протоколы/акт 1.xlsx" << QByteArray("p=C:/Протоколы/акт 1.xlsx");
}

namespace {
// A parameter of the kind with the value of `text`, and its value as text.
HParameter *makeParameter(int kind, StringEnumList *history)
{
    // The caller owns the returned object. The kind must equal the type() the object reports,
    // because setFromText() and valueText() choose their cast by it. The history is used for kind
    // 4 alone and must outlive that parameter.
    switch (kind) {
    case 0:
        return new ParameterDouble(QStringLiteral("d"), qQNaN(), qQNaN());
    case 1:
        // INT_MAX for both limits does not restrict the value here: the row with -123456 expects
        // it to pass unchanged.
        return new ParameterInt(QStringLiteral("i"), INT_MAX, INT_MAX);
    case 2:
        return new ParameterEnum(QStringLiteral("e"), &kItems);
    case 3:
        return new ParameterString(QStringLiteral("s"), 255);
    case 4:
        return new ParameterStringEnum(QStringLiteral("se"), history);
    case 5:
        return new ParameterTime(QStringLiteral("t"));
    case 6:
        return new ParameterDate(QStringLiteral("dt"));
    case 7:
        return new ParameterDateTime(QStringLiteral("dtt"));
    case 8:
        return new ParameterHostAddress(QStringLiteral("h"));
    default:
        return new ParameterPath(QStringLiteral("p"), ParameterPath::ModeFile, QString());
    }
}

void setFromText(HParameter *p, const QString &text)
{
    // The casts are unchecked, so type() must name the real class. Types 3 and 4 share one branch,
    // which relies on ParameterStringEnum being a ParameterString.
    switch (p->type()) {
    case 0:
        static_cast<ParameterDouble *>(p)->setValue(text.toDouble());
        break;
    case 1:
        static_cast<ParameterInt *>(p)->setValue(text.toInt());
        break;
    case 2:
        // The code is held in one byte, so the texts in the rows must stay within 0 to 255.
        static_cast<ParameterEnum *>(p)->setValue(static_cast<uchar>(text.toInt()));
        break;
    case 3:
    case 4:
        static_cast<ParameterString *>(p)->setString(text);
        break;
    case 5:
        static_cast<ParameterTime *>(p)->setValue(QTime::fromString(text, Qt::ISODateWithMs));
        break;
    case 6:
        static_cast<ParameterDate *>(p)->setValue(QDate::fromString(text, Qt::ISODate));
        break;
    case 7:
        static_cast<ParameterDateTime *>(p)->setValue(QDateTime::fromString(text, Qt::ISODateWithMs));
        break;
    case 8:
        static_cast<ParameterHostAddress *>(p)->setValue(QHostAddress(text));
        break;
    default:
        static_cast<ParameterPath *>(p)->setPath(text);
        break;
    }
}

// Inverse of setFromText(): for the texts in the rows, setting and reading back must give the same
// string, so those texts have to be in exactly the form produced here.
QString valueText(HParameter *p)
{
    switch (p->type()) {
    case 0:
        // QString::number() gives up to six significant digits and a two-digit exponent, which is
        // why the row is spelled "-1.25e-07".
        return QString::number(static_cast<ParameterDouble *>(p)->value());
    case 1:
        return QString::number(static_cast<ParameterInt *>(p)->value());
    case 2:
        return QString::number(static_cast<ParameterEnum *>(p)->value());
    case 3:
    case 4:
        return static_cast<ParameterString *>(p)->value();
    case 5:
        return static_cast<ParameterTime *>(p)->value().toString(Qt::ISODateWithMs);
    case 6:
        return static_cast<ParameterDate *>(p)->value().toString(Qt::ISODate);
    case 7:
        return static_cast<ParameterDateTime *>(p)->value().toString(Qt::ISODateWithMs);
    case 8:
        return static_cast<ParameterHostAddress *>(p)->value().toString();
    default:
        return static_cast<ParameterPath *>(p)->path();
    }
}
} // namespace

void TestIniStore::parameterRoundTrip()
{
    QFETCH(int, kind);
    QFETCH(QString, written);
    QFETCH(QByteArray, line);

    // Saving and loading get a history of their own, so the order checked at the end is the work
    // of the load alone.
    StringEnumList history(5, 29, {QStringLiteral("МПа"), QStringLiteral("кПа"), QStringLiteral("бар")});
    QScopedPointer<HParameter> out(makeParameter(kind, &history));
    setFromText(out.data(), written);
    // Checks the conversion before any file is involved, so a mistake in the row's text is not
    // taken for a fault of the store.
    QCOMPARE(valueText(out.data()), written);

    QVERIFY(save(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->parameter(QStringLiteral("p"), out.data());
        b->endGroup();
    }));
    // A group is its header, its entries and one empty line, which gives the two line ends at the
    // end.
    QCOMPARE(readFile(path()), QByteArray("[G]\n") + line + "\n\n");

    // Starts in the order МПа, кПа, бар, so moving кПа to the front is a visible change.
    StringEnumList history2(5, 29, {QStringLiteral("МПа"), QStringLiteral("кПа"), QStringLiteral("бар")});
    QScopedPointer<HParameter> in(makeParameter(kind, &history2));
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->parameter(QStringLiteral("p"), in.data());
        b->endGroup();
    });
    QCOMPARE(valueText(in.data()), written);
    if (kind == 4) // loading a history text moves it to the front
        QCOMPARE(history2.texts(), QStringList({"кПа", "МПа", "бар"}));
}

// Stored texts that the kind must convert: a value beyond the limits and a text that does not
// read as the kind's value keeps the current value and is named; a missing key
// keeps the current value.
void TestIniStore::readConversions_data()
{
    // The columns hold the values after the read. Where a row expects 1.5, 3, 1 or "old", the
    // parameter kept what readConversions() had set before.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("doubleValue");
    QTest::addColumn<QString>("intValue");
    QTest::addColumn<QString>("enumValue");
    QTest::addColumn<QString>("stringValue");
    QTest::addColumn<QStringList>("unread"); // "key=text", in reading order

    QTest::newRow("in range") << QByteArray("d=2.5\ni=7\ne=2\ns=abc\n") << "2.5"
                              << "7"
                              << "2"
                              << "abc" << QStringList();
    // Beyond the limits: named and not taken, never clamped without a word.
    QTest::newRow("beyond the limits") << QByteArray("d=99\ni=-50\ne=255\ns=abcdefgh\n") << "1.5"
                                       << "3"
                                       << "255"
                                       << "old" << QStringList{"d=99", "i=-50", "s=abcdefgh"};
    // 300 does not fit a byte. Cut down it would become 300 - 256 = 44, so it has to be refused
    // before the cast, and the code stays 1.
    QTest::newRow("code beyond a byte") << QByteArray("e=300\n") << "1.5"
                                        << "3"
                                        << "1"
                                        << "old" << QStringList{"e=300"};
    // An empty text is a proper value for a string: s becomes empty and is not named, while the
    // three numbers keep their values and are.
    QTest::newRow("not numbers") << QByteArray("d=x1\ni=seven\ne=?\ns=\n") << "1.5"
                                 << "3"
                                 << "1"
                                 << "" << QStringList{"d=x1", "i=seven", "e=?"};
    // A decimal comma is refused in a double, an exponent in an int and a decimal point in a code,
    // even where the number meant would be whole.
    QTest::newRow("numbers as people write them") << QByteArray("d=1,5\ni=2e1\ne=1.0\n") << "1.5"
                                                  << "3"
                                                  << "1"
                                                  << "old" << QStringList{"d=1,5", "i=2e1", "e=1.0"};
    // Here the exponent is accepted, as d is a double, and a plus sign is accepted for an int.
    QTest::newRow("exponent in a double") << QByteArray("d=2e-1\ni=+4\n") << "0.2"
                                          << "4"
                                          << "1"
                                          << "old" << QStringList();
    // Unlike a string, a number has no empty value, so the entry is named and the old number
    // stays.
    QTest::newRow("empty numbers") << QByteArray("d=\ni=\n") << "1.5"
                                   << "3"
                                   << "1"
                                   << "old" << QStringList{"d=", "i="};
    // A key that is absent is not an error, so nothing is named.
    QTest::newRow("missing keys") << QByteArray("other=1\n") << "1.5"
                                  << "3"
                                  << "1"
                                  << "old" << QStringList();
    // Trimming the line removes the blanks after "x y" but not those after the equals sign. The
    // numbers are read in spite of the blanks left in front of them.
    QTest::newRow("spaces around value") << QByteArray("d=  4  \ni= 5\ne=1 \ns=  x y  \n") << "4"
                                         << "5"
                                         << "1"
                                         << "  x y" // the line is trimmed at both ends, the value is not
                                         << QStringList();
}

void TestIniStore::readConversions()
{
    QFETCH(QByteArray, stored);
    QVERIFY(writeFile(path(), "[G]\n" + stored + "\n"));
    // With limits of -10 and 10, the stored 99 and -50 fall outside.
    ParameterDouble d(QStringLiteral("d"), -10, 10);
    ParameterInt i(QStringLiteral("i"), -10, 10);
    ParameterEnum e(QStringLiteral("e"), &kItems);
    // At most five characters: "abc" and "  x y" fit, "abcdefgh" with eight does not.
    ParameterString s(QStringLiteral("s"), 5);
    d.setValue(1.5);
    i.setValue(3);
    e.setValue(1);
    s.setString(QStringLiteral("old"));
    // The store is used directly instead of through load(), because the list of unread values is
    // wanted from this very object.
    ConfiguratorBackendDirect store;
    store.open(false, path());
    store.beginGroup(QStringLiteral("G"));
    store.parameter(QStringLiteral("d"), &d);
    store.parameter(QStringLiteral("i"), &i);
    store.parameter(QStringLiteral("e"), &e);
    store.parameter(QStringLiteral("s"), &s);
    store.endGroup();
    QStringList unread;
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues()) {
        // The group is recorded with its brackets, as the header stands in the file.
        QCOMPARE(v.group, QStringLiteral("[G]"));
        unread << v.key + "=" + v.text;
    }
    store.close();
    QTEST(QString::number(d.value()), "doubleValue");
    QTEST(QString::number(i.value()), "intValue");
    QTEST(QString::number(e.value()), "enumValue");
    QTEST(s.value(), "stringValue");
    // Comparing whole lists checks the order of the reads too, and that no other entry was named.
    QTEST(unread, "unread");
}

void TestIniStore::valueRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << "12" << QByteArray("v=12");
    QTest::newRow("cyrillic") << "Проверка °C мм рт. ст." << QByteArray("v=Проверка °C мм рт. ст.");
    QTest::newRow("equals and brackets") << "a=b [c]" << QByteArray("v=a=b [c]");
    QTest::newRow("leading at") << "@Invalid()" << QByteArray("v=@@Invalid()");
    // Just one @ is added however many there are, so "@@x" becomes "@@@x" and loses one again on
    // reading.
    QTest::newRow("two at") << "@@x" << QByteArray("v=@@@x");
    QTest::newRow("line feed") << "a\nb" << QByteArray("v=@Lines(a\\nb)");
    // The carriage return is escaped on its own, so CR LF comes back as CR LF and is not turned
    // into a plain line feed.
    QTest::newRow("crlf") << "a\r\nb" << QByteArray("v=@Lines(a\\r\\nb)");
    QTest::newRow("empty line inside") << "a\n\nb" << QByteArray("v=@Lines(a\\n\\nb)");
    // A line end at the very end counts as part of the value; as a real line break it would be
    // lost.
    QTest::newRow("trailing line end") << "a\n" << QByteArray("v=@Lines(a\\n)");
    // Inside @Lines a backslash is doubled, so the typed backslash and n of the path differ from
    // the \n that stands for the line end. The [G] of the second line also stays within the entry
    // and cannot be taken for a header.
    QTest::newRow("backslashes and lines") << "C:\\x\\n\n[G]" << QByteArray("v=@Lines(C:\\\\x\\\\n\\n[G])");
    // Without a line end the plain form is used and backslashes are not doubled; reading must
    // leave them alone there, or "C:\new" would gain a line break.
    QTest::newRow("backslash without line end") << "C:\\new" << QByteArray("v=C:\\new");
    // The @Lines form replaces the doubling: a leading @ inside it is written once.
    QTest::newRow("at and lines") << "@a\n@b" << QByteArray("v=@Lines(@a\\n@b)");
    QTest::newRow("spaces kept inside lines") << "  a \n b  " << QByteArray("v=@Lines(  a \\n b  )");
    // A text that merely looks like the escape form gets the extra @, so it comes back letter for
    // letter instead of being decoded into two lines.
    QTest::newRow("looks like escape form") << "@Lines(a\\nb)" << QByteArray("v=@@Lines(a\\nb)");
    // White space at the end would be trimmed away on reading: such values take
    // the escape form; white space only at the start stays plain.
    QTest::newRow("trailing spaces") << "abc  " << QByteArray("v=@Lines(abc  )");
    QTest::newRow("only spaces") << "   " << QByteArray("v=@Lines(   )");
    QTest::newRow("trailing tab") << "a\t" << QByteArray("v=@Lines(a\t)");
    QTest::newRow("spaces around") << " a b " << QByteArray("v=@Lines( a b )");
    QTest::newRow("at and trailing space") << "@x " << QByteArray("v=@Lines(@x )");
    // A no-break space, two bytes in UTF-8, counts as white space for trimming, so it needs the
    // escape form as well.
    QTest::newRow("no-break space at end") << "5\u00a0" << QByteArray("v=@Lines(5\xc2\xa0)");
    QTest::newRow("leading spaces") << "  a" << QByteArray("v=  a");
}

// Plain values, among them multi-line texts: the entries after them still read.
void TestIniStore::valueRoundTrip()
{
    // The entry w after the text and a second group show that the value neither swallows the
    // following line nor ends its group early.
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    QVERIFY(save(path(), [&](ConfiguratorBackend *b) {
        // value() works in both directions and takes a variable it could change, so the constant
        // texts are copied into locals first.
        QString t = text;
        QString after = QStringLiteral("после");
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), t);
        b->value(QStringLiteral("w"), after);
        b->endGroup();
        b->beginGroup(QStringLiteral("H"));
        b->value(QStringLiteral("w"), after);
        b->endGroup();
    }));
    QCOMPARE(readFile(path()), "[G]\n" + line + "\nw=после\n\n[H]\nw=после\n\n");
    QString v, w1, w2;
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), v);
        b->value(QStringLiteral("w"), w1);
        b->endGroup();
        b->beginGroup(QStringLiteral("H"));
        b->value(QStringLiteral("w"), w2);
        b->endGroup();
    });
    QCOMPARE(v, text);
    QCOMPARE(w1, QStringLiteral("после"));
    QCOMPARE(w2, QStringLiteral("после"));
}

// Whole files as written: arrays, nested arrays, empty groups, cleared groups.
void TestIniStore::fileLayout_data()
{
    // Each row carries the calls themselves and the complete file they must give.
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("array items")
        << Exchange([](ConfiguratorBackend *b) {
               b->beginGroup(QStringLiteral("VERIFICATION"));
               // The count is an entry of its own under the same name as the array; the items
               // differ from it by the index and key added after backslashes.
               b->syncInt(QStringLiteral("dataUnits"), 3, 30, 0);
               b->beginArray(QStringLiteral("dataUnits"), 3);
               const QStringList texts{"°C", "мА", "мВ"};
               for (int i = 0; i < 3; ++i) {
                   QString t = texts.at(i);
                   // Replaces the index given to beginArray(), so the 3 passed there does not show
                   // up in any key.
                   b->setArrayIndex(i);
                   b->value(QStringLiteral("t"), t);
               }
               b->endArray();
               QString after = QStringLiteral("1");
               b->value(QStringLiteral("after"), after);
               b->endGroup();
           })
        << QByteArray(
               "[VERIFICATION]\ndataUnits=3\ndataUnits\\0\\t=°C\ndataUnits\\1\\t=мА\ndataUnits\\2\\t=мВ\n"
               "after=1\n\n");
    // The second argument of beginArray() is the index used until setArrayIndex() changes it, so
    // the first key is outer\1\inner\0\k.
    QTest::newRow("nested arrays") << Exchange([](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("A"));
        b->beginArray(QStringLiteral("outer"), 1);
        b->beginArray(QStringLiteral("inner"), 0);
        QString x = QStringLiteral("x");
        b->value(QStringLiteral("k"), x);
        // Changes the innermost array alone: inner goes from 0 to 4 and outer stays at 1.
        b->setArrayIndex(4);
        b->value(QStringLiteral("k"), x);
        b->endArray();
        b->value(QStringLiteral("k"), x);
        b->endArray();
        b->endArray(); // one too many: nothing happens
        b->value(QStringLiteral("k"), x);
        b->endGroup();
    }) << QByteArray("[A]\nouter\\1\\inner\\0\\k=x\nouter\\1\\inner\\4\\k=x\nouter\\1\\k=x\nk=x\n\n");
    // The header is written only for a group that has at least one entry.
    QTest::newRow("group with only empty arrays is left out") << Exchange([](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("EMPTY"));
        b->beginArray(QStringLiteral("a"), 0);
        b->endArray();
        b->endGroup();
        b->beginGroup(QStringLiteral("FULL"));
        QString v = QStringLiteral("1");
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    }) << QByteArray("[FULL]\nv=1\n\n");
    QTest::newRow("cleared group") << Exchange([](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("C"));
        QString v = QStringLiteral("1");
        b->value(QStringLiteral("dropped"), v);
        // Drops the entries written to the group so far but leaves the group open, so "kept" still
        // goes under [C]. Group D has nothing left and disappears with its header.
        b->clearGroup();
        b->value(QStringLiteral("kept"), v);
        b->endGroup();
        b->beginGroup(QStringLiteral("D"));
        b->value(QStringLiteral("dropped"), v);
        b->clearGroup();
        b->endGroup();
    }) << QByteArray("[C]\nkept=1\n\n");
    QTest::newRow("array prefix ends with the group") << Exchange([](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("A"));
        b->beginArray(QStringLiteral("x"), 2);
        QString v = QStringLiteral("1");
        b->value(QStringLiteral("v"), v);
        // The array x is still open here. Ending the group must drop its prefix, or the entry in B
        // would be written as x\2\v.
        b->endGroup();
        b->beginGroup(QStringLiteral("B"));
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    }) << QByteArray("[A]\nx\\2\\v=1\n\n[B]\nv=1\n\n");
}

void TestIniStore::fileLayout()
{
    QFETCH(Exchange, exchange);
    QFETCH(QByteArray, file);
    QVERIFY(save(path(), exchange));
    QCOMPARE(readFile(path()), file);

    // What was written reads back through the same calls.
    if (QByteArray(QTest::currentDataTag()) == "array items") {
        // As many places as the row stores items; the dashes would show an item that was not read.
        QStringList texts{"-", "-", "-"};
        int n = -1;
        load(path(), [&](ConfiguratorBackend *b) {
            b->beginGroup(QStringLiteral("VERIFICATION"));
            // The 0 passed in is replaced by the stored 3, which then bounds the loop over the
            // items.
            n = b->syncInt(QStringLiteral("dataUnits"), 0, 30, 0);
            b->beginArray(QStringLiteral("dataUnits"), n);
            for (int i = 0; i < n; ++i) {
                b->setArrayIndex(i);
                b->value(QStringLiteral("t"), texts[i]);
            }
            b->endArray();
            b->endGroup();
        });
        QCOMPARE(n, 3);
        QCOMPARE(texts, QStringList({"°C", "мА", "мВ"}));
    }
}

// Forms a stored file may hold beyond what the store writes.
void TestIniStore::storedForms_data()
{
    // The stored text is read twice, once as a text and once as an integer.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number"); // a text that is no integer keeps the value given (99)

    QTest::newRow("byte array") << QByteArray("@ByteArray(abc)") << "abc" << 99;
    // The wrapping is taken off before the number is read, so 42 comes out and not the 99 given.
    QTest::newRow("byte array number") << QByteArray("@ByteArray(42)") << "42" << 42;
    // This form reads as an empty text and as the number 0, whereas an entry that is simply empty
    // leaves the number at 99.
    QTest::newRow("invalid") << QByteArray("@Invalid()") << "" << 0;
    QTest::newRow("doubled at") << QByteArray("@@x") << "@x" << 99;
    // A form that is not known is kept whole, with its single @.
    QTest::newRow("unknown at form") << QByteArray("@Other(1)") << "@Other(1)" << 99;
    // Without the closing parenthesis it does not count as a wrapped value and stays as it is.
    QTest::newRow("at without parenthesis") << QByteArray("@ByteArray(abc") << "@ByteArray(abc" << 99;
    QTest::newRow("empty") << QByteArray("") << "" << 99;
    QTest::newRow("negative") << QByteArray("-17") << "-17" << -17;
    // The length 5 is given because a plain literal would end at the zero byte. The literal is
    // split so that \0 and the digits 34 are not read together as one octal escape.
    QTest::newRow("nul ends the text") << QByteArray("12\0"
                                                     "34",
                                                     5)
                                       << "12" << 12;
}

void TestIniStore::storedForms()
{
    QFETCH(QByteArray, stored);
    // Two keys with the same text, one for each way of reading.
    QVERIFY(writeFile(path(), "[G]\nv=" + stored + "\nn=" + stored + "\n\n"));
    QString text = QStringLiteral("unchanged");
    int number = -1;
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), text);
        // The limits are wide enough for all rows, so clamping cannot hide a wrong number.
        number = b->syncInt(QStringLiteral("n"), 99, 1000, -1000);
        b->endGroup();
    });
    QTEST(text, "text");
    QTEST(number, "number");
}

void TestIniStore::entrySearchOrder()
{
    // "ab" stands before "a", so a search that matched beginnings would give 1 for "a" instead of
    // 2.
    QVERIFY(writeFile(path(), "[G]\nab=1\na=2\nk=first\nb=3\nk=second\nc=4\n\n"));
    QStringList got;
    load(path(), [&](ConfiguratorBackend *b) {
        QCOMPARE(b->beginGroup(QStringLiteral("G")), true);
        // After the second k the search goes round to the start, so a third read gives "first"
        // again. The missing key must not upset the position: "a" is still found after it.
        for (const char *key : {"c", "b", "a", "ab", "k", "k", "k", "missing", "a"}) {
            QString v = QStringLiteral("none");
            b->value(QString::fromLatin1(key), v);
            got << v;
        }
        b->endGroup();
    });
    // Reverse order still finds each key; a key never matches a longer one; a
    // key stored twice gives its occurrences in file order.
    QCOMPARE(got, QStringList({"4", "3", "2", "1", "first", "second", "first", "none", "2"}));
}

// Groups found in the store's own files and in files as other editors leave
// them (a byte order mark, CR LF, blanks around a header, empty lines inside a
// group), by both readers; the reader of a file edited by hand also records
// the lines no read took.
void TestIniStore::groupSearch_data()
{
    // order lists the groups as they are asked for, and the value columns hold v for each of them,
    // with "-" where nothing was read.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("handValues");
    // Line numbers count from 1, and empty lines are not listed.
    QTest::addColumn<QList<int>>("untaken"); // lines, by the hand-edited reader

    const QByteArray three("[A]\nv=a\n\n[B]\nv=b\n\n[C]\nv=c\n\n");
    QTest::newRow("file order") << three << QStringList{"A", "B", "C"} << QStringList{"a", "b", "c"}
                                << QStringList{"a", "b", "c"} << QList<int>{};
    QTest::newRow("reverse order") << three << QStringList{"C", "B", "A"} << QStringList{"c", "b", "a"}
                                   << QStringList{"c", "b", "a"} << QList<int>{};
    // Asking for the absent X must not spoil the search: C after it and A before it are both
    // found.
    QTest::newRow("missing group between")
        << three << QStringList{"B", "X", "C", "A"} << QStringList{"b", "-", "c", "a"}
        << QStringList{"b", "-", "c", "a"} << QList<int>{};
    QTest::newRow("same group twice") << three << QStringList{"B", "B"} << QStringList{"b", "b"}
                                      << QStringList{"b", "b"} << QList<int>{1, 2, 7, 8};
    QTest::newRow("header with trailing space")
        << QByteArray("[A] \nv=a\n\n[B]\nv=b\n\n") << QStringList{"A", "B"} << QStringList{"a", "b"}
        << QStringList{"a", "b"} << QList<int>{};
    // The carriage return is dropped from the header and from the value, so v is "a" and not "a"
    // with a CR.
    QTest::newRow("header with CR") << QByteArray("[A]\r\nv=a\r\n\r\n[B]\nv=b\n\n") << QStringList{"A", "B"}
                                    << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("empty line ends the group")
        << QByteArray("[A]\nv=a\n\nw=orphan\n[B]\nv=b\n\n") << QStringList{"A", "B"} << QStringList{"a", "b"}
        << QStringList{"a", "b"} << QList<int>{4};
    QTest::newRow("last group without empty line")
        << QByteArray("[A]\nv=a\n\n[B]\nv=b") << QStringList{"B", "A"} << QStringList{"b", "a"}
        << QStringList{"b", "a"} << QList<int>{};
    // The three bytes of the mark stand directly before the first header and must not keep it from
    // being recognised.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[A]\nv=a\n\n[B]\nv=b\n\n")
                                     << QStringList{"A", "B"} << QStringList{"a", "b"}
                                     << QStringList{"a", "b"} << QList<int>{};
    QTest::newRow("group written twice") << QByteArray("[A]\nv=a\n\n[A]\nv=second\n\n") << QStringList{"A"}
                                         << QStringList{"a"} << QStringList{"a"} << QList<int>{4, 5};
    QTest::newRow("empty line inside a group")
        << QByteArray("[A]\nu=1\n\nv=a\n\n[B]\nv=b\n\n") << QStringList{"A", "B"} << QStringList{"a", "b"}
        << QStringList{"a", "b"} << QList<int>{2};
    // The next header is enough to end a group.
    QTest::newRow("groups without empty lines")
        << QByteArray("[A]\nv=a\n[B]\nv=b\n") << QStringList{"B", "A"} << QStringList{"b", "a"}
        << QStringList{"b", "a"} << QList<int>{};
}

void TestIniStore::groupSearch()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, order);
    QVERIFY(writeFile(path(), file));
    // The same file is read once by each reader, with a new store, so no search position or record
    // is carried over.
    for (const bool hand : {false, true}) {
        QStringList values;
        QList<int> untaken;
        ConfiguratorBackendDirect store;
        // The reader is chosen before the file is opened.
        store.setHandEditedRead(hand);
        store.open(false, path());
        for (const QString &group : order) {
            store.beginGroup(group);
            QString v = QStringLiteral("-");
            store.value(QStringLiteral("v"), v);
            values << v;
            store.endGroup();
        }
        for (const ConfiguratorBackendDirect::FileLine &line : store.untakenLines())
            untaken << line.number;
        store.close();
        QTEST(values, hand ? "handValues" : "values");
        // Both readers are held to the same list of lines.
        QTEST(untaken, "untaken");
    }
}

// A time, date or date and time beyond its row's limits, or empty where the
// row has a lower limit, is named and not taken: the row keeps its value.
void TestIniStore::timesBeyondLimitsAreNamed_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("unread"); // "key: why", in reading order
    QTest::addColumn<QString>("values");     // time, date, date and time after the read

    // Equal to the values that timesBeyondLimitsAreNamed() sets before the read, joined by spaces.
    const QString kept = QStringLiteral("00:00:05 2020-06-01 2020-06-01T12:00:00");
    QTest::newRow("within") << QByteArray("t=00:00:30\nd=2021-01-02\ndt=2021-01-02T03:04:05\n")
                            << QStringList() << "00:00:30 2021-01-02 2021-01-02T03:04:05";
    // The limits themselves are allowed; each of the three values lies exactly on one.
    QTest::newRow("at the limits") << QByteArray("t=00:00:01\nd=2030-12-31\ndt=2000-01-01T00:00:00\n")
                                   << QStringList() << "00:00:01 2030-12-31 2000-01-01T00:00:00";
    // Each value is a single step under its lower limit: one second for t and dt, one day for d.
    // The reason names both limits in the form in which the file holds them.
    QTest::newRow("below") << QByteArray("t=00:00:00\nd=1999-12-31\ndt=1999-12-31T23:59:59\n")
                           << QStringList{"t: вне пределов 00:00:01 … 23:59:59",
                                          "d: вне пределов 2000-01-01 … 2030-12-31",
                                          "dt: вне пределов 2000-01-01T00:00:00 … 2030-12-31T00:00:00"}
                           << kept;
    // There is no entry for t, so it keeps its value without being named.
    QTest::newRow("above") << QByteArray("d=2031-01-01\ndt=2031-01-01T00:00:00\n")
                           << QStringList{"d: вне пределов 2000-01-01 … 2030-12-31",
                                          "dt: вне пределов 2000-01-01T00:00:00 … 2030-12-31T00:00:00"}
                           << kept;
    // An empty entry is reported as out of limits, not as text that cannot be read.
    QTest::newRow("empty where a lower limit is")
        << QByteArray("t=\nd=\ndt=\n")
        << QStringList{"t: вне пределов 00:00:01 … 23:59:59", "d: вне пределов 2000-01-01 … 2030-12-31",
                       "dt: вне пределов 2000-01-01T00:00:00 … "
                       "2030-12-31T00:00:00"}
        << kept;
    // These texts do not parse at all (hour 25, month 13, a word), so the reason given is a
    // different one from that of the limits.
    QTest::newRow("not times") << QByteArray("t=25:99:00\nd=2021-13-01\ndt=yesterday\n")
                               << QStringList{"t: не время", "d: не дата", "dt: не дата и время"} << kept;
}

void TestIniStore::timesBeyondLimitsAreNamed()
{
    QFETCH(QByteArray, stored);
    QVERIFY(writeFile(path(), "[G]\n" + stored + "\n"));
    ParameterTime t(QStringLiteral("t"), QTime(0, 0, 1), QTime(23, 59, 59));
    ParameterDate d(QStringLiteral("d"), QDate(2000, 1, 1), QDate(2030, 12, 31));
    ParameterDateTime dt(QStringLiteral("dt"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                         QDateTime(QDate(2030, 12, 31), QTime(0, 0)));
    // The start values lie within the limits and differ from all stored ones, so a kept value can
    // be told from one that was read.
    t.setValue(QTime(0, 0, 5));
    d.setValue(QDate(2020, 6, 1));
    dt.setValue(QDateTime(QDate(2020, 6, 1), QTime(12, 0)));
    ConfiguratorBackendDirect store;
    store.open(false, path());
    store.beginGroup(QStringLiteral("G"));
    store.parameter(QStringLiteral("t"), &t);
    store.parameter(QStringLiteral("d"), &d);
    store.parameter(QStringLiteral("dt"), &dt);
    store.endGroup();
    QStringList unread;
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
        unread << v.key + ": " + v.why;
    store.close();
    QTEST(unread, "unread");
    QTEST(QStringList({t.value().toString(Qt::ISODate), d.value().toString(Qt::ISODate),
                       dt.value().toString(Qt::ISODate)})
              .join(' '),
          "values");
}

void TestIniStore::syncIntClamps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("returned");

    // The file gets the value as passed, 40, while the caller gets 30: clamping affects what is
    // returned and not what is stored.
    QTest::newRow("above max") << 40 << 30 << 0 << QByteArray("40") << 30;
    QTest::newRow("below min") << -5 << 30 << 0 << QByteArray("-5") << 0;
    QTest::newRow("inside") << 12 << 30 << 0 << QByteArray("12") << 12;
    // The upper limit is applied first and the lower one last: 5 is cut to 1 and then raised to 3.
    // With the limits crossed, the lower one wins.
    QTest::newRow("min above max") << 5 << 1 << 3 << QByteArray("5") << 3;
}

void TestIniStore::syncIntClamps()
{
    QFETCH(int, value);
    QFETCH(int, max);
    QFETCH(int, min);
    QFETCH(QByteArray, stored);
    QFETCH(int, returned);
    int got = 0;
    QVERIFY(save(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        got = b->syncInt(QStringLiteral("n"), value, max, min);
        b->endGroup();
    }));
    QCOMPARE(got, returned);
    QCOMPARE(readFile(path()), "[G]\nn=" + stored + "\n\n");
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        // 1000 differs from every stored value. In the row "inside" it would be clamped to 30, so
        // the expected 12 can come only from the file.
        got = b->syncInt(QStringLiteral("n"), 1000, max, min);
        b->endGroup();
    });
    QCOMPARE(got, returned);
}

void TestIniStore::missingFileKeepsValues()
{
    ParameterInt i(QStringLiteral("i"), 0, 100);
    i.setValue(42);
    QString text = QStringLiteral("keep");
    int n = -1;
    bool groupFound = false;
    load(path(QStringLiteral("absent.ini")), [&](ConfiguratorBackend *b) {
        // A failing QVERIFY inside the callback leaves the callback alone and not the test, so the
        // other results are carried out in captured variables and checked afterwards.
        QVERIFY(!b->writing);
        groupFound = b->beginGroup(QStringLiteral("G"));
        b->parameter(QStringLiteral("i"), &i);
        b->value(QStringLiteral("t"), text);
        n = b->syncInt(QStringLiteral("n"), 7, 10, 2);
        b->endGroup();
    });
    QVERIFY(groupFound); // no file: groups are empty, not missing
    QCOMPARE(i.value(), 42);
    QCOMPARE(text, QStringLiteral("keep"));
    // Without a file syncInt() gives the lower limit 2, not the 7 passed in, unlike value() and
    // parameter(), which leave their variables alone.
    QCOMPARE(n, 2);
}

void TestIniStore::safeReplacement()
{
    const auto saveText = [this](const QString &t) {
        return save(path(), [&](ConfiguratorBackend *b) {
            QString v = t;
            b->beginGroup(QStringLiteral("G"));
            b->value(QStringLiteral("v"), v);
            b->endGroup();
        });
    };
    QVERIFY(saveText(QStringLiteral("first")));
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=first\n\n"));
    QVERIFY(!QFile::exists(path() + ".delete")); // nothing was replaced
    QVERIFY(saveText(QStringLiteral("second")));
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=second\n\n"));
    // Replacing keeps the text that was there until now under ".delete", so exactly one older
    // version stays beside the target.
    QCOMPARE(readFile(path() + ".delete"), QByteArray("[G]\nv=first\n\n"));
    QVERIFY(!QFile::exists(path() + ".save"));
    // A stale save file is emptied and used again.
    QVERIFY(writeFile(path() + ".save", "garbage that is longer than the new text\n"));
    // The leftover text is longer than the new one; without emptying the file first, its tail
    // would follow "third" into the target.
    QVERIFY(saveText(QStringLiteral("third")));
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=third\n\n"));
    QCOMPARE(readFile(path() + ".delete"), QByteArray("[G]\nv=second\n\n"));
    QVERIFY(!QFile::exists(path() + ".save"));

    // An explicit commit before close replaces once; close reports the same result.
    ConfiguratorBackendDirect store;
    store.open(true, path());
    QString v = QStringLiteral("fourth");
    store.beginGroup(QStringLiteral("G"));
    store.value(QStringLiteral("v"), v);
    store.endGroup();
    // After this the close below must not replace again. A second round would move "fourth" into
    // ".delete", and the last check, which expects "third" there, would fail.
    QVERIFY(store.commit());
    QVERIFY(store.close());
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=fourth\n\n"));
    QCOMPARE(readFile(path() + ".delete"), QByteArray("[G]\nv=third\n\n"));
}

// Files as an interrupted save leaves them: the load takes the newest complete text.
void TestIniStore::interruptedSaveIsRecovered_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QString>("value");

    // Marks a file that is not created at all, as opposed to one that is empty.
    const QByteArray none("<none>");
    const QByteArray oldText("[G]\nv=old\n\n"), newText("[G]\nv=new\n\n");
    // The old target has already been moved to ".delete" and the finished ".save" has not yet
    // taken its name, so the new text is the one to read.
    QTest::newRow("stopped between the renames") << none << newText << oldText << "new";
    // ".delete" alone is not a sign of an interrupted save, as every normal replacement leaves one
    // behind.
    QTest::newRow("file removed by the user") << none << none << oldText << "-"; // defaults, not the old copy
    QTest::newRow("only the save file left") << none << newText << none << "new";
    // While the target exists it is the one that is read, so the cut-off ".save" beside it does no
    // harm.
    QTest::newRow("stopped while writing the save file")
        << oldText << QByteArray("[G]\nv=ha") << none << "old";
    // The target wins over both other files, even with a complete ".save" present.
    QTest::newRow("all three present") << oldText << newText << QByteArray("[G]\nv=older\n\n") << "old";
}

void TestIniStore::interruptedSaveIsRecovered()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, previous);
    QFETCH(QString, value);
    const QByteArray none("<none>");
    if (target != none)
        QVERIFY(writeFile(path(), target));
    if (saved != none)
        QVERIFY(writeFile(path() + ".save", saved));
    if (previous != none)
        QVERIFY(writeFile(path() + ".delete", previous));

    // A dash stays in v when nothing is read, which is what the row with the removed file expects.
    QString v = QStringLiteral("-");
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    });
    QCOMPARE(v, value);

    // The next save writes the target again, and it reads back.
    QVERIFY(save(path(), [](ConfiguratorBackend *b) {
        QString t = QStringLiteral("next");
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), t);
        b->endGroup();
    }));
    // Whatever mix of files the row began with, the save must produce a complete target.
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=next\n\n"));

    // A target the user removes afterwards brings nothing of the older texts back.
    QVERIFY(QFile::remove(path()));
    // v still holds the value of the first load, so it is set back; otherwise an unread entry
    // would look like an old text coming back.
    v = QStringLiteral("-");
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    });
    // This would fail if the save had left a ".save" file behind, since that one is read when the
    // target is missing.
    QCOMPARE(v, QStringLiteral("-"));
    QFile::remove(path() + ".delete");
}

// A save that fails at any step says so and leaves the target with its text.
void TestIniStore::failedSaveKeepsTarget_data()
{
    QTest::addColumn<QString>("blocker"); // made a non-empty folder
    QTest::newRow("save file cannot be made") << ".save";
    QTest::newRow("previous version cannot be removed") << ".delete";
}

void TestIniStore::failedSaveKeepsTarget()
{
    QFETCH(QString, blocker);
    const QByteArray oldText("[G]\nv=old\n\n");
    QVERIFY(writeFile(path(), oldText));
    // A folder standing under the file's name can be neither opened for writing nor, as it is not
    // empty, simply removed. That blocks the step without touching any permissions.
    QVERIFY(QDir().mkpath(path() + blocker + "/inside"));

    ConfiguratorBackendDirect store;
    // Opening does not report the blocked file; the failure has to be picked up from close() and
    // hasError().
    QVERIFY(store.open(true, path())); // true in every case
    QString v = QStringLiteral("new");
    store.beginGroup(QStringLiteral("G"));
    store.value(QStringLiteral("v"), v);
    store.endGroup();
    QVERIFY(!store.close());
    QVERIFY(store.hasError());
    // The reason can still be asked for after close().
    QVERIFY(!store.errorString().isEmpty());
    QCOMPARE(readFile(path()), oldText);

    // Emptied so that "old" can come only from the file. The blocking folder is still there, and
    // the load must read the target in spite of it.
    v.clear();
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    });
    QCOMPARE(v, QStringLiteral("old"));
}

void TestIniStore::readOnlyFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/conf.ini");
    const QByteArray oldText("[G]\nv=old\n\n");
    QVERIFY(writeFile(file, oldText));
    // Without the write permission no file can be created, renamed or removed in the folder, while
    // files in it can still be reached and read.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    bool immutable = false;
    // Permissions do not hold back a privileged user such as root, so a trial write shows whether
    // the lock really works.
    if (writeFile(folder + QStringLiteral("/probe"), "x")) {
        // Running with the right to override permissions: make it immutable instead.
        QFile::remove(folder + QStringLiteral("/probe"));
        // execute() returns the exit code of the program, or a negative number when it cannot be
        // started, so anything but 0 means the folder was not locked.
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        // Trying again catches a file system where the command succeeds without effect. Both locks
        // are undone before the skip, so that the temporary folder can be deleted.
        if (!immutable || writeFile(folder + QStringLiteral("/probe"), "x")) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("the folder cannot be made read-only here");
        }
    }
    ConfiguratorBackendDirect store;
    store.open(true, file);
    QString v = QStringLiteral("new");
    store.beginGroup(QStringLiteral("G"));
    store.value(QStringLiteral("v"), v);
    store.endGroup();
    // Result and reason are stored and the folder is unlocked before the first check. A failing
    // QVERIFY returns at once and would leave a folder that cannot be removed.
    const bool saved = store.close();
    const QString reason = store.errorString();
    if (immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    // The message must name the file that could not be made, which is the ".save" file and not the
    // target.
    QVERIFY(reason.contains(QStringLiteral("conf.ini.save")));
    QCOMPARE(readFile(file), oldText);
    QVERIFY(!QFile::exists(file + ".save"));
}

// Lines that do not fit the group text limit are dropped; the save reports the
// failure and the previous file stays.
void TestIniStore::groupOverflow()
{
    const QByteArray oldText("[G]\nv=old\n\n");
    QVERIFY(writeFile(path(), oldText));
    ConfiguratorBackendDirect store;
    store.open(true, path());
    store.beginGroup(QStringLiteral("G"));
    // Three entries of a million characters each are together more than the group limit, so at
    // least one of them is dropped.
    const QString big(1000000, QLatin1Char('x'));
    // This also demands the warning: the test fails if the message does not come. One call covers
    // one message.
    QTest::ignoreMessage(QtWarningMsg, "BUFFER GROUP WRITE OVERFLOW!");
    for (int i = 0; i < 3; ++i) {
        QString t = big;
        store.value(QStringLiteral("v%1").arg(i), t);
    }
    store.endGroup();
    // The error is already known when the group ends, before anything is put in place.
    QVERIFY(store.hasError());
    QVERIFY(!store.close());
    // Losing a line spoils the whole save: the entries that did fit are not written to the target
    // either.
    QCOMPARE(readFile(path()), oldText);
}

void TestIniStore::encryptedOperationsStoreNothing()
{
    ParameterString s(QStringLiteral("s"), 20);
    s.setString(QStringLiteral("secret"));
    // The text has to match the warning exactly, with its spelling.
    QTest::ignoreMessage(QtWarningMsg, "Configurator::saveParametrEncrypt ERROR");
    QVERIFY(save(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        // Writes no entry and is not counted as an error, so the save succeeds and the following
        // value is stored as usual.
        b->saveParametrEncrypt(QStringLiteral("s"), &s);
        QString v = QStringLiteral("1");
        b->value(QStringLiteral("v"), v);
        b->endGroup();
    }));
    QCOMPARE(readFile(path()), QByteArray("[G]\nv=1\n\n"));
    QTest::ignoreMessage(QtWarningMsg, "Configurator::loadParametrEncrypt ERROR");
    load(path(), [&](ConfiguratorBackend *b) {
        b->beginGroup(QStringLiteral("G"));
        // The key v does exist with the text "1", so an unchanged "secret" shows that the call
        // leaves the parameter alone even when there is something to read.
        b->loadParametrEncrypt(QStringLiteral("v"), &s);
        b->endGroup();
    });
    QCOMPARE(s.value(), QStringLiteral("secret"));
}

// These tests use no widgets, so a QCoreApplication is enough and they run without a display.
QTEST_GUILESS_MAIN(TestIniStore)
#include "tst_inistore.moc"
