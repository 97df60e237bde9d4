/*
 * Builds request frames, checks answer frames and folds command ids, comparing the results with
 * fixed byte strings. Answers usually go through check(), which copies them to a heap buffer,
 * resets the global decoderLog and hands testDecoder to checkHartAnswer; the log then tells
 * whether the decoder ran, for which id and on which bytes. A result of 0 means a refused answer,
 * 1 an accepted one that was not decoded, and otherwise the decoder's own value is passed on. The
 * log and the response texts live outside the record, so they have to be read before the next
 * check.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartResponseTexts.h"

#include <QtTest>

#include <memory>

using namespace NavuHart;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// What the test decoder saw, and whether it stayed inside the answer.
struct DecoderLog {
    int calls = 0;
    uint commandId = 0;
    QByteArray data;
    const char *answerBegin = nullptr;
    const char *answerEnd = nullptr;
    // Stays true when the decoder is not called at all, so a test that expects a call has to look
    // at calls as well.
    bool inside = true;
    // Differs from 0 and 1, the values checkHartAnswer returns by itself, so a 5 proves that the
    // result came from the decoder.
    int result = 5;
};
DecoderLog decoderLog;

// Compares the pointer it receives with the range that the test stored in decoderLog beforehand.
// The data must therefore point into the caller's own buffer; a private copy would count as
// outside. Nothing is read when the range is wrong, so a bad length shows up as a failed test and
// not as a crash in here.
int testDecoder(uint commandId, HartDeviceRecord &, const uchar *data, int length)
{
    ++decoderLog.calls;
    decoderLog.commandId = commandId;
    const char *begin = reinterpret_cast<const char *>(data);
    if (length < 0 || begin < decoderLog.answerBegin || begin + length > decoderLog.answerEnd)
        decoderLog.inside = false;
    else
        decoderLog.data = QByteArray(begin, length); // reads every byte it was given
    return decoderLog.result;
}

// Record of a device at polling address 0 with unique address 37 51 01 02 03.
void setUpRecord(HartDeviceRecord &record, int revision)
{
    // Clears what an earlier answer left behind; everyTruncation relies on the response code being
    // 0 after this call.
    record.reset();
    record.setAddress(0);
    const uchar unique[5] = {0x37, 0x51, 0x01, 0x02, 0x03};
    memcpy(record.uniqueAddress, unique, 5);
    record.protocolRevision = uchar(revision);
}

// Runs the check on a copy of the answer held in a buffer of exactly its size, so that
// any read past the end is an overflow the address sanitizer reports.
int check(const QByteArray &answer, HartDeviceRecord &record, uint commandId, int longAddress)
{
    // An empty answer still gets a one-byte allocation, while the view below keeps the true length
    // 0.
    std::unique_ptr<char[]> exact(new char[size_t(qMax(1, answer.size()))]);
    memcpy(exact.get(), answer.constData(), size_t(answer.size()));
    // fromRawData does not copy: the view points straight at the heap block, which must outlive
    // the call. A normal QByteArray copy would carry a terminating byte and hide a read one past
    // the end.
    const QByteArray view = QByteArray::fromRawData(exact.get(), answer.size());
    decoderLog = DecoderLog();
    decoderLog.answerBegin = exact.get();
    decoderLog.answerEnd = exact.get() + answer.size();
    return checkHartAnswer(view, &record, commandId, longAddress, &testDecoder);
}

// Known-good answers, typed by hand with their check bytes.
const char *const shortCmd1 = "0680010700000740A0000067"; // PV 5.0 bar from address 0
// The record holds 37 51 01 02 03: the primary master sends and is answered with B7.
const char *const longCmd13 = "86B751010203"
                              "0D0200006F"; // status bytes only

} // namespace

class TestHartFrame : public QObject {
    Q_OBJECT

private slots:
    void fold_data();
    void fold();
    void command0ShortRequest();
    void longRequest();
    void requestWithData();
    void requestTooLong();
    void wrapBounds();
    void answers_data();
    void answers();
    void statusStoredAndDecoded();
    void errorCodeNotDecoded_data();
    void errorCodeNotDecoded();
    void toleratedCodesDecoded_data();
    void toleratedCodesDecoded();
    void decoderRefusal();
    void everyTruncation_data();
    void everyTruncation();
    void everyByteCount();
};

void TestHartFrame::fold_data()
{
    // Qt Test requires a row value to have exactly the type of its column, hence the u suffix on
    // the ids.
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("command");
    QTest::newRow("48") << 48u << 48;
    QTest::newRow("0") << 0u << 0;
    QTest::newRow("255") << 255u << 255;
    QTest::newRow("256 low byte") << 256u << 0;
    // Below the first block only the low byte remains: 4999 is 0x1387 and gives 0x87.
    QTest::newRow("4999 low byte") << 4999u << 0x87;
    // A base is not part of its own block: 5000 is 0x1388 and gives the low byte 0x88, while 5001
    // gives 5001 - 5000 = 1.
    QTest::newRow("5000 base itself") << 5000u << 0x88;
    QTest::newRow("5001") << 5001u << 1;
    QTest::newRow("5168") << 5168u << 168;
    QTest::newRow("5300 base itself") << 5300u << 0xB4;
    QTest::newRow("5441") << 5441u << 141;
    QTest::newRow("6043") << 6043u << 143;
    QTest::newRow("7330") << 7330u << 130;
    QTest::newRow("7751") << 7751u << 51;
    QTest::newRow("8841") << 8841u << 141;
    // 9473 - 9300 = 173. The low byte of 9473 (0x2501) would be 1, so this row fails if the block
    // is not recognised.
    QTest::newRow("9473") << 9473u << 173;
    QTest::newRow("9668") << 9668u << 168;
    QTest::newRow("9928") << 9928u << 128;
    QTest::newRow("10128") << 10128u << 128;
    QTest::newRow("10300 past the last block") << 10300u << 0x3C;
}

void TestHartFrame::fold()
{
    QFETCH(uint, id);
    QFETCH(int, command);
    QCOMPARE(int(foldCommandId(id)), command);
}

void TestHartFrame::command0ShortRequest()
{
    HartDeviceRecord record;
    record.setAddress(0);
    QByteArray frame;
    QVERIFY(buildHartFrame(frame, &record, 0, 0));
    // Short request delimiter 02, polling address 0 with bit 0x80 set, command 0, count 0, and the
    // check byte 02 ^ 80 = 82.
    QCOMPARE(frame, hex("0280000082"));
    char buffer[HartRequestBufferSize];
    const int length = wrapHartFrame(frame, 10, 2, buffer, sizeof buffer);
    // 10 leading FF bytes, 5 frame bytes and 2 trailing FF bytes; the return value is the full
    // length to send.
    QCOMPARE(length, 17);
    QCOMPARE(QByteArray(buffer, length), hex("FFFFFFFFFFFFFFFFFFFF"
                                             "0280000082"
                                             "FFFF"));
}

void TestHartFrame::longRequest()
{
    HartDeviceRecord record;
    setUpRecord(record, 7);
    QByteArray frame;
    // The last argument selects the address form: 1 takes the five unique address bytes from the
    // record, 0 the polling address.
    QVERIFY(buildHartFrame(frame, &record, 1, 1));
    QCOMPARE(frame, hex("82B751010203"
                        "0100"
                        "65"));
    // A device-specific id travels folded, with its data.
    QByteArray data = hex("004301");
    // The same array carries the data in and the finished frame out. The command byte is AD
    // because 9473 folds to 173.
    QVERIFY(buildHartFrame(data, &record, 9473, 1));
    QCOMPARE(data, hex("82B751010203"
                       "AD03004301"
                       "88"));
}

void TestHartFrame::requestWithData()
{
    HartDeviceRecord record;
    record.setAddress(5);
    QByteArray data = hex("0500");
    // Address 5 becomes 85, and 02 ^ 85 ^ 06 ^ 02 ^ 05 ^ 00 = 86.
    QVERIFY(buildHartFrame(data, &record, 6, 0));
    QCOMPARE(data, hex("028506020500"
                       "86"));
}

void TestHartFrame::requestTooLong()
{
    HartDeviceRecord record;
    QByteArray data(256, '\x11');
    // The count field is a single byte, so 256 data bytes cannot be expressed. On refusal the
    // caller's data must stay as it was, since the array is both input and output.
    QVERIFY(!buildHartFrame(data, &record, 1, 0));
    QCOMPARE(data, QByteArray(256, '\x11'));
    QByteArray full(255, '\0');
    QVERIFY(buildHartFrame(full, &record, 1, 0));
    // A short frame adds five bytes: delimiter, address, command and count in front, the check
    // byte behind.
    QCOMPARE(full.size(), 5 + 255);
    QCOMPARE(uchar(full.at(3)), uchar(0xFF));
    QByteArray none;
    QVERIFY(!buildHartFrame(none, nullptr, 1, 0));
}

void TestHartFrame::wrapBounds()
{
    const QByteArray frame = hex("0280000082");
    char buffer[20];
    memset(buffer, 0x55, sizeof buffer);
    // 13 + 5 + 2 = 20 fills the buffer to its last byte, so no room for a terminator is needed.
    QCOMPARE(wrapHartFrame(frame, 13, 2, buffer, 20), 20);
    QCOMPARE(QByteArray(buffer, 20), QByteArray(13, '\xFF') + frame + hex("FFFF"));
    memset(buffer, 0x55, sizeof buffer);
    // 14 + 5 + 2 = 21 does not fit. The size has to be checked before the first write, because the
    // buffer must still hold its 0x55 pattern afterwards.
    QCOMPARE(wrapHartFrame(frame, 14, 2, buffer, 20), -1);
    QCOMPARE(QByteArray(buffer, 20), QByteArray(20, '\x55'));
    QCOMPARE(wrapHartFrame(frame, -1, 2, buffer, 20), -1);
    // No trailing bytes at all is a valid request, unlike the negative leading count above.
    QCOMPARE(wrapHartFrame(frame, 5, 0, buffer, 20), 10);
    QCOMPARE(QByteArray(buffer, 10), QByteArray(5, '\xFF') + frame);
}

void TestHartFrame::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint>("commandId");
    QTest::addColumn<int>("longAddress");
    QTest::addColumn<bool>("accepted");
    // Each bad answer differs from a good one in one field, its check byte corrected.
    QTest::newRow("short good") << hex(shortCmd1) << 1u << 0 << true;
    // The end of the frame comes from its count byte, so whatever follows the check byte is
    // ignored.
    QTest::newRow("short good, bytes after check") << hex(shortCmd1) + hex("FFFF00") << 1u << 0 << true;
    QTest::newRow("long delimiter on short request") << hex("8680010700000740A00000E7") << 1u << 0 << false;
    QTest::newRow("request delimiter") << hex("0280010700000740A0000063") << 1u << 0 << false;
    // A short answer with bit 0x40 in its address is refused, although the long form below accepts
    // the same bit.
    QTest::newRow("address bit 0x40") << hex("06C0010700000740A0000027") << 1u << 0 << false;
    QTest::newRow("other address") << hex("0681010700000740A0000066") << 1u << 0 << false;
    QTest::newRow("other command") << hex("0680020700000740A0000064") << 1u << 0 << false;
    // Ids are compared after folding: 5001 folds to 1 and matches command 1, while 7330 in the
    // next row folds to 130 and does not.
    QTest::newRow("answer of another id") << hex(shortCmd1) << 5001u << 0 << true;
    QTest::newRow("answer for folded id mismatch") << hex(shortCmd1) << 7330u << 0 << false;
    QTest::newRow("wrong check byte") << hex("0680010700000740A0000068") << 1u << 0 << false;
    // Count 8 puts the check byte at offset 4 + 8 = 12, one past the last of the 12 bytes.
    QTest::newRow("count past the end") << hex("0680010800000740A0000067") << 1u << 0 << false;
    // Offset 12 now exists but holds FF, while the XOR of the 12 bytes before it is 0F, so the
    // check byte refuses this one.
    QTest::newRow("count past the end, more bytes") << hex("0680010800000740A0000067FF") << 1u << 0 << false;
    // The check byte is right here and in the next row; they fail because an answer needs at least
    // its two status bytes.
    QTest::newRow("byte count 0") << hex("0680010087") << 1u << 0 << false;
    QTest::newRow("byte count 1") << hex("068001010086") << 1u << 0 << false;
    // The smallest valid count. The decoder is still called, with a length of 0.
    QTest::newRow("status bytes only") << hex("06800102000085") << 1u << 0 << true;
    QTest::newRow("empty") << QByteArray() << 1u << 0 << false;
    QTest::newRow("one byte") << hex("06") << 1u << 0 << false;
    QTest::newRow("long good") << hex(longCmd13) << 13u << 1 << true;
    // F7 is B7 with bit 0x40 added, which must be masked out before the address is compared.
    QTest::newRow("long burst bit accepted") << hex("86F751010203"
                                                    "0D0200002F")
                                             << 13u << 1 << true;
    QTest::newRow("long first byte differs") << hex("86B651010203"
                                                    "0D0200006E")
                                             << 13u << 1 << false;
    QTest::newRow("long last byte differs") << hex("86B751010204"
                                                   "0D02000068")
                                            << 13u << 1 << false;
    QTest::newRow("short delimiter on long request") << hex("06B751010203"
                                                            "0D020000EF")
                                                     << 13u << 1 << false;
    QTest::newRow("long answer to a short request") << hex(longCmd13) << 13u << 0 << false;
    // The first address byte is 37 without bit 0x80, so the answer belongs to the other master
    // although the device matches.
    QTest::newRow("long answer for a secondary master") << hex("863751010203"
                                                               "0D020000EF")
                                                        << 13u << 1 << false;
}

void TestHartFrame::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(uint, commandId);
    QFETCH(int, longAddress);
    QFETCH(bool, accepted);
    HartDeviceRecord record;
    setUpRecord(record, 7);
    // Marker values that no row's answer contains as status bytes, so any write to the record by a
    // refused answer becomes visible.
    record.responseCode = 0x5A;
    record.deviceStatus = 0xA5;
    const int result = check(answer, record, commandId, longAddress);
    QVERIFY(decoderLog.inside);
    if (accepted) {
        QCOMPARE(result, 5);
        QCOMPARE(decoderLog.calls, 1);
        QCOMPARE(int(record.responseCode), 0);
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(decoderLog.calls, 0);
        // Nothing stored from a rejected answer.
        QCOMPARE(int(record.responseCode), 0x5A);
        QCOMPARE(int(record.deviceStatus), 0xA5);
    }
}

void TestHartFrame::statusStoredAndDecoded()
{
    HartDeviceRecord record;
    setUpRecord(record, 7);
    // Device status 0x40 (a warning bit) with response code 0.
    QCOMPARE(check(hex("0680010700400740A0000027"), record, 1, 0), 5);
    QCOMPARE(int(record.responseCode), 0);
    QCOMPARE(int(record.deviceStatus), 0x40);
    QCOMPARE(decoderLog.commandId, 1u);
    // The decoder gets count - 2 = 5 bytes, starting after the two status bytes.
    QCOMPARE(decoderLog.data, hex("0740A00000"));
}

void TestHartFrame::errorCodeNotDecoded_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint>("commandId");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString protect = QString::fromUtf8("Команда 18 : Устройство в режиме защиты от записи!");
    QTest::newRow("HART 7 write protected") << hex("068012020700"
                                                   "91")
                                            << 18u << 7 << 7 << protect;
    // Older revisions are not reported as success either.
    QTest::newRow("HART 5 write protected") << hex("068012020700"
                                                   "91")
                                            << 18u << 5 << 7 << protect;
    QTest::newRow("HART 6 write protected") << hex("068012020700"
                                                   "91")
                                            << 18u << 6 << 7 << protect;
    // 0x88 has its top bit set, which marks a communication error and not a command-specific code;
    // the message is then the general write error for command 18.
    QTest::newRow("communication error bits")
        << hex("068012028800"
               "1E")
        << 18u << 5 << 136 << QString::fromUtf8("Команда 18 : Ошибка записи!");
    // The message names the folded command 173, not id 9473. Code 7 also reads differently here
    // than for command 18, so the text depends on command and code together.
    QTest::newRow("folded id") << hex("0680AD020700"
                                      "2E")
                               << 9473u << 7 << 7
                               << QString::fromUtf8("Команда 173 : Активен режим защиты от записи");
    QTest::newRow("unknown command") << hex("068001024000"
                                            "C5")
                                     << 1u << 5 << 64 << QString::fromUtf8("Команда 1 : Неизвестная команда");
}

void TestHartFrame::errorCodeNotDecoded()
{
    QFETCH(QByteArray, answer);
    QFETCH(uint, commandId);
    QFETCH(int, revision);
    QFETCH(int, code);
    QFETCH(QString, message);
    HartDeviceRecord record;
    setUpRecord(record, revision);
    // 1 and not 0: the frame itself was valid and its status was stored, but its data must not
    // reach the decoder.
    QCOMPARE(check(answer, record, commandId, 0), 1);
    QCOMPARE(decoderLog.calls, 0);
    QCOMPARE(int(record.responseCode), code);
    QVERIFY(record.hasError());
    QVERIFY(hasResponseText());
    QCOMPARE(responseMessage(), message);
}

void TestHartFrame::toleratedCodesDecoded_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint>("commandId");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    // For command 1, code 8 comes with usable data, so decoding goes on under both revisions and
    // no text is set. errorCodeNotDecoded has run before and left a text behind, so the check must
    // also clear the old one.
    QTest::newRow("command 1 code 8, HART 7") << hex("0680010708000740A000006F") << 1u << 7 << QString();
    QTest::newRow("command 1 code 8, HART 5") << hex("0680010708000740A000006F") << 1u << 5 << QString();
    // This code does set a text, yet the decoder still runs, here with no data bytes.
    QTest::newRow("command 82 code 14") << hex("068052020E00"
                                               "D8")
                                        << 82u << 7 << "Span Too Small";
}

void TestHartFrame::toleratedCodesDecoded()
{
    QFETCH(QByteArray, answer);
    QFETCH(uint, commandId);
    QFETCH(int, revision);
    QFETCH(QString, text);
    HartDeviceRecord record;
    setUpRecord(record, revision);
    QCOMPARE(check(answer, record, commandId, 0), 5);
    QCOMPARE(decoderLog.calls, 1);
    QCOMPARE(responseText(), text);
    // Decoding does not clear the error: callers that look only at the result would miss the code.
    QVERIFY(record.hasError());
}

void TestHartFrame::decoderRefusal()
{
    HartDeviceRecord record;
    setUpRecord(record, 7);
    // check() would reset the log and with it the decoder's result to 5, so its steps are repeated
    // here by hand with the result set to 0 before the call.
    decoderLog = DecoderLog();
    std::unique_ptr<char[]> buffer(new char[12]);
    const QByteArray good = hex(shortCmd1);
    memcpy(buffer.get(), good.constData(), 12);
    decoderLog.answerBegin = buffer.get();
    decoderLog.answerEnd = buffer.get() + 12;
    decoderLog.result = 0;
    // The decoder's 0 is passed on, so a caller cannot tell this refusal from a bad frame; only
    // the call count shows the difference.
    QCOMPARE(checkHartAnswer(QByteArray::fromRawData(buffer.get(), 12), &record, 1, 0, &testDecoder), 0);
    QCOMPARE(decoderLog.calls, 1);
    // Without a decoder an accepted answer counts as accepted.
    QCOMPARE(checkHartAnswer(good, &record, 1, 0, nullptr), 1);
    // Without a record there is nowhere to store the status, so even a good answer gives 0.
    QCOMPARE(checkHartAnswer(good, nullptr, 1, 0, &testDecoder), 0);
}

void TestHartFrame::everyTruncation_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint>("commandId");
    QTest::addColumn<int>("longAddress");
    QTest::newRow("short") << hex(shortCmd1) << 1u << 0;
    QTest::newRow("long") << hex(longCmd13) << 13u << 1;
    QTest::newRow("error code") << hex("068012020700"
                                       "91")
                                << 18u << 0;
}

void TestHartFrame::everyTruncation()
{
    QFETCH(QByteArray, answer);
    QFETCH(uint, commandId);
    QFETCH(int, longAddress);
    HartDeviceRecord record;
    setUpRecord(record, 7);
    // The full answer must be accepted first, with 5 or, for the error code row, 1; otherwise the
    // zeros in the loop would prove nothing.
    QVERIFY(check(answer, record, commandId, longAddress) != 0);
    for (int n = 0; n < answer.size(); ++n) {
        // The full error answer has just stored code 7, so the record is cleared before each
        // prefix. A 0 after the check then shows that the cut answer stored nothing.
        setUpRecord(record, 7);
        QCOMPARE(check(answer.left(n), record, commandId, longAddress), 0);
        QCOMPARE(decoderLog.calls, 0);
        QCOMPARE(int(record.responseCode), 0);
    }
}

void TestHartFrame::everyByteCount()
{
    // Any byte count on an answer of any length: the decoder only ever sees bytes inside it.
    HartDeviceRecord record;
    // Four bytes is the shortest length that still has the count byte at offset 3, which is
    // overwritten below.
    for (int length = 4; length <= 24; ++length) {
        for (int count = 0; count < 256; ++count) {
            // The third argument allows cutting: lengths under 12 shorten the sample, longer ones
            // are filled up with zeros.
            QByteArray answer = hex(shortCmd1).leftJustified(length, '\x00', true);
            answer[3] = char(count);
            // The check byte is made valid wherever it lies inside the buffer, so a refusal comes
            // from the count and not from a wrong XOR. Writing it cannot disturb the status bytes
            // at offsets 4 and 5 when the count is 2 or more.
            if (4 + count < answer.size()) {
                uchar x = 0;
                for (int i = 0; i < 4 + count; ++i)
                    x ^= uchar(answer.at(i));
                answer[4 + count] = char(x);
            }
            setUpRecord(record, 7);
            const int result = check(answer, record, 1, 0);
            QVERIFY(decoderLog.inside);
            // With length 12, count 7 puts the check byte at offset 11 and fits, giving the
            // decoder 5 bytes; count 8 needs offset 12 and does not.
            const bool fits = count >= 2 && 4 + count < length;
            QCOMPARE(result != 0, fits);
            if (fits)
                QCOMPARE(decoderLog.data.size(), count - 2);
        }
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it for the slots to be found.
QTEST_GUILESS_MAIN(TestHartFrame)
#include "tst_hart_frame.moc"
