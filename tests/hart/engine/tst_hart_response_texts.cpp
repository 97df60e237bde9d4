/*
 * Checks how a HART response code and a command id become an error flag, a prefix with a command
 * number, and a text. lookupResponseText returns the flag and leaves the prefix and text in state
 * that the reading functions share, so a result has to be read before the next lookup. The
 * data-driven test sends many pairs of command and code along that path and compares the results
 * exactly, blanks included. The last test looks at the table itself: its id list must be sorted
 * and point at valid rows.
 */
#include "hart/engine/HartResponseTable.h"
#include "hart/engine/HartResponseTexts.h"

#include <QtTest>

using namespace NavuHart;

class TestHartResponseTexts : public QObject {
    Q_OBJECT

private slots:
    // Must stay the first slot: Qt Test runs slots in declaration order, and an earlier lookup
    // would leave its prefix in the shared state.
    void emptyAtStart();
    void lookup_data();
    void lookup();
    void messageJoinsPrefixAndText();
    void tableShape();
};

void TestHartResponseTexts::emptyAtStart()
{
    QCOMPARE(responsePrefix(), QString());
    QVERIFY(!hasResponseText());
}

void TestHartResponseTexts::lookup_data()
{
    QTest::addColumn<uint>("commandId");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("prefixNumber");
    QTest::addColumn<QString>("text");
    // number is what the prefix shows, which is not always the id: 7330 gives 130, 5165 gives 165,
    // and 5000 gives 136, which is 5000 modulo 256.
    auto row = [](const char *name, uint id, int code, bool error, int number, const char *utf8) {
        QTest::newRow(name) << id << code << error << number << QString::fromUtf8(utf8);
    };
    const char *unknown3 = "HART прибор выдал неизвестную ошибку: 3";
    row("18 / 7", 18, 7, true, 18, "Устройство в режиме защиты от записи!");
    row("1 / 8 tolerated", 1, 8, false, 1, "");
    row("3 / 6 tolerated", 3, 6, false, 3, "");
    row("9 / 14 tolerated", 9, 14, false, 9, "");
    row("9 / 30 tolerated", 9, 30, false, 9, "");
    row("1 / 2", 1, 2, true, 1, "Параметр недоступен");
    row("1 / 7 generic", 1, 7, true, 1, "HART прибор выдал неизвестную ошибку: 7");
    // Flag and text are independent: this code counts as no error and still has a text to show.
    row("82 / 14 tolerated with text", 82, 14, false, 82, "Span Too Small");
    row("82 / 17", 82, 17, true, 82,
        "Invalid Device Variable Index. The Device Variable does not exist in this Field Device.");
    row("9473 / 7", 9473, 7, true, 173, "Активен режим защиты от записи");
    row("7330 / 99 other", 7330, 99, true, 130, "Ошибка не определена!");
    row("5 no row", 5, 3, true, 5, unknown3);
    row("5 no row, code 200", 5, 200, true, 5, "HART прибор выдал неизвестную ошибку: 200");
    // Code 99 gives 7330 its fallback text, but 64 gives this one, so 64 has to be settled before
    // the fallback.
    row("64 any command", 7330, 64, true, 130, "Неизвестная команда");
    row("64 command 1", 1, 64, true, 1, "Неизвестная команда");
    row("18 / 136 communication bits", 18, 136, true, 18, "Ошибка записи!");
    row("0 no error", 18, 0, false, 18, "");
    row("44 shares the row of 0", 44, 2, true, 44, "Неправильный выбор");
    row("47 range end", 47, 32, true, 47, "HART устройство занято");
    row("48 outside the range", 48, 5, true, 48, "HART прибор выдал неизвестную ошибку: 5");
    row("6 / 12", 6, 12, true, 6, "Invalid Mode Selection");
    row("7 / 99 other", 7, 99, true, 7, "Ошибка записи!");
    row("12 other generic", 12, 9, true, 12, "HART прибор выдал неизвестную ошибку: 9");
    row("36 / 14", 36, 14, true, 36,
        " Новое значение(нижнее значение диапазона)) LRV сдвигает URV(верхнее) выше границ сенсора !");
    row("129 / 16 two blanks", 129, 16, true, 129, "Значение тока ошибки высокого  уровня слишком мало");
    row("5165 / 3", 5165, 3, true, 165, "Ошибка ввода данных");
    // The id has a row, but the row has no entries: the result is a fixed text, not the generic
    // one that names the code.
    row("5168 row without entries", 5168, 6, true, 168, "Ошибка не определена!");
    row("5772 row without entries", 5772, 1, true, 172, "Ошибка не определена!");
    row("6046 / 32", 6046, 32, true, 146, "100% current value too high");
    row("7332 / 8 line break", 7332, 8, true, 132, "Установлено к ближайшему \nвозможному значению");
    row("7346 other", 7346, 1, true, 146, "Ошибка !");
    row("8037 range start", 8037, 3, true, 137, "Passed parameter too large");
    row("8045 range end", 8045, 8, true, 145, "Ошибка обновления");
    row("8046 outside the range", 8046, 3, true, 146, unknown3);
    row("9674 / 5", 9674, 5, true, 174, "Access resticted");
    row("10128 no row", 10128, 3, true, 128, unknown3);
    row("5000 base", 5000, 3, true, 136, unknown3);
}

void TestHartResponseTexts::lookup()
{
    QFETCH(uint, commandId);
    QFETCH(int, code);
    QFETCH(bool, error);
    QFETCH(int, prefixNumber);
    QFETCH(QString, text);
    QCOMPARE(lookupResponseText(uchar(code), commandId), error);
    QCOMPARE(responsePrefix(), QString::fromUtf8("Команда %1 :").arg(prefixNumber));
    QCOMPARE(responseText(), text);
    QCOMPARE(hasResponseText(), !text.isEmpty());
}

void TestHartResponseTexts::messageJoinsPrefixAndText()
{
    // The code comes first and the command id second, the reverse of the row names above; swapped
    // integers would still compile.
    QVERIFY(lookupResponseText(7, 18));
    QCOMPARE(responseMessage(), QString::fromUtf8("Команда 18 : Устройство в режиме защиты от записи!"));
    clearResponseText();
    QVERIFY(!hasResponseText());
    // A tolerated code leaves no text from an earlier lookup behind.
    QVERIFY(lookupResponseText(7, 18));
    QVERIFY(!lookupResponseText(8, 1));
    QVERIFY(!hasResponseText());
}

void TestHartResponseTexts::tableShape()
{
    using namespace HartResponseTable;
    // 79 rows naming 131 command ids, 28 rows for ids below 256.
    int below = 0;
    QSet<int> rowsSeen;
    for (int i = 0; i < rowIdCount; ++i) {
        if (i > 0)
            QVERIFY(rowIds[i].id > rowIds[i - 1].id);
        QVERIFY(rowIds[i].row >= 0 && rowIds[i].row < rowCount);
        rowsSeen.insert(rowIds[i].row);
    }
    QCOMPARE(rowsSeen.size(), 79);
    for (int r = 0; r < rowCount; ++r) {
        // The ids ascend, so the first match is the smallest id naming the row, and the break
        // counts a row once even if several ids share it.
        for (int i = 0; i < rowIdCount; ++i) {
            if (rowIds[i].row == r) {
                below += rowIds[i].id < 256;
                break;
            }
        }
    }
    QCOMPARE(below, 28);
    QCOMPARE(rowIds[0].id, 0u);
    QCOMPARE(rowIds[rowIdCount - 1].id, 9674u);
}

QTEST_GUILESS_MAIN(TestHartResponseTexts)
#include "tst_hart_response_texts.moc"
