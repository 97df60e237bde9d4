/*
 * Checks XmlBytes by building the same markup twice, once through its add calls and once as a
 * QString turned into UTF-8 by Qt, and comparing the bytes. The data function supplies the texts,
 * and the test it feeds runs each through plain, content and attribute output. A separate test
 * chains numbers, cell references, attributes and namespaces in one buffer, so order and
 * separators count too.
 */
#include "xlsx/XmlBytes.h"

#include <QtTest>

using namespace QXlsx;

// Markup written straight as UTF-8 gives the bytes Qt's own encoder gives for the same text,
// escaped as the text helpers escape it: every character, at every place of a long text.
class TestXlsxXmlBytes : public QObject {
    Q_OBJECT

private slots:
    void textAsQtEncodesIt_data();
    void textAsQtEncodesIt();
    void numbersReferencesAndAttributes();
};

void TestXlsxXmlBytes::textAsQtEncodesIt_data()
{
    QTest::addColumn<QString>("text");
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    QTest::newRow("empty") << QString();
    QTest::newRow("short text") << QStringLiteral("Ом, 23 °C");
    QTest::newRow("markup characters") << QStringLiteral("a<b>&c\"d'e\tf\ng\rh");
    QTest::newRow("cyrillic and symbols") << QStringLiteral("Протокол № 5 — ±0,05 Ω ≤ 1 €");
    QTest::newRow("pair") << QStringLiteral("x") + pair + QStringLiteral("y");
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("lone low surrogate") << QChar(0xDC00) + QStringLiteral("b");
    QTest::newRow("high surrogate at the end") << QStringLiteral("a") + QChar(0xD83D);
    // The first high surrogate has no partner, while the second starts a valid pair (D83D, then
    // D83D DE00), so an encoder must not swallow the second along with the first.
    QTest::newRow("two high surrogates") << QString(QChar(0xD83D)) + pair;
    // 0x07FF is the last code point that takes two bytes in UTF-8, and 0x0800 the first that takes
    // three.
    QTest::newRow("noncharacters") << QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0x07FF) + QChar(0x0800);
    // The pair takes units 4095 and 4096, so cutting the text after 4096 units would separate its
    // halves.
    QTest::newRow("pair across pieces") << QString(4095, QLatin1Char('a')) + pair + QStringLiteral("&");
    QTest::newRow("long mixed") << QStringLiteral("&Ж<").repeated(5000) + pair.repeated(3000);
}

void TestXlsxXmlBytes::textAsQtEncodesIt()
{
    QFETCH(QString, text);
    XmlBytes plain(16);
    plain.add(text);
    QCOMPARE(plain.take(), text.toUtf8());
    XmlBytes content(16);
    content.addEscapedText(text);
    QCOMPARE(content.take(), Xml::escapeText(text).toUtf8());
    XmlBytes attribute(16);
    attribute.add("x=\"");
    attribute.addEscapedAttribute(text);
    attribute.add('"');
    QCOMPARE(attribute.take(), "x=\"" + Xml::escapeAttribute(text).toUtf8() + '"');
}

void TestXlsxXmlBytes::numbersReferencesAndAttributes()
{
    XmlBytes out(1);
    // LLONG_MIN has no positive counterpart in qint64, so negating it before writing digits would
    // overflow.
    for (const qint64 n : {qint64(0), qint64(7), qint64(-1), qint64(1234567890123), LLONG_MIN, LLONG_MAX}) {
        out.addNumber(n);
        out.add(' ');
    }
    out.addReference(1, 1);
    out.add(' ');
    // Row comes first, then column, both counted from 1: column 28 is 1 * 26 + 2, hence AB.
    out.addReference(1048576, 16384);
    out.add(' ');
    out.addReference(12, 28);
    XmlAttributes attrs = {
        {QStringLiteral("r"), QStringLiteral("r"), QString(), QStringLiteral("5")},
        {QStringLiteral("x:ht"), QStringLiteral("ht"), QStringLiteral("urn:x"), QStringLiteral("1\"2&\n")}};
    out.addAttributes(attrs);
    const XmlNamespaces namespaces = {{QString(), QStringLiteral("urn:a&b")},
                                      {QStringLiteral("x"), QStringLiteral("urn:x")}};
    out.addNamespaces(namespaces);
    const QByteArray expected = "0 7 -1 1234567890123 " + QByteArray::number(LLONG_MIN) + ' ' +
                                QByteArray::number(LLONG_MAX) + " A1 XFD1048576 AB12" +
                                Xml::attributesText(attrs).toUtf8() +
                                Xml::namespacesText(namespaces).toUtf8();
    QCOMPARE(out.take(), expected);
    // The first take must leave the buffer empty.
    QCOMPARE(out.take(), QByteArray());
}

QTEST_GUILESS_MAIN(TestXlsxXmlBytes)
#include "tst_xlsxxmlbytes.moc"
