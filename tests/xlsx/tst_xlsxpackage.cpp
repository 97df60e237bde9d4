#include "XlsxTestTools.h"
#include "xlsx/Package.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <sys/stat.h>

using namespace QXlsx;

// The zip container of a package against python's zipfile: archives zipfile writes in its several
// forms are read, damaged ones are refused with a message, and what we write passes zipfile's own
// checks with the untouched entries copied byte for byte.
class TestXlsxPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsArchivesOfEveryForm_data();
    void readsArchivesOfEveryForm();
    void refusesDamagedArchives_data();
    void refusesDamagedArchives();
    void savedArchivePassesZipfile_data();
    void savedArchivePassesZipfile();
    void failedLoadLeavesEmptyPackage();
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();

private:
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    static bool runPython(const QString &script, const QStringList &args, QByteArray *output = nullptr);

    QTemporaryDir m_dir;
    QList<QPair<QString, QByteArray>> m_entries;
};

namespace {

// Writes the entries given in entries.json in every form the tests read, and the damaged copies.
const char *kFixtures = R"PY(
import io, json, os, struct, sys, warnings, zipfile

out = sys.argv[1]
entries = [(n, bytes.fromhex(h)) for n, h in json.load(open(os.path.join(out, "entries.json")))]

def path(name):
    return os.path.join(out, name)

def write(name, method=zipfile.ZIP_DEFLATED, level=9, folders=False, comment=b"", stream=False, items=None,
          extras=False):
    f = open(path(name), "wb")
    target = f
    if stream:
        class Unseekable(io.RawIOBase):
            def writable(self): return True
            def seekable(self): return False
            def write(self, b): return f.write(b)
        target = Unseekable()
    with zipfile.ZipFile(target, "w", method, compresslevel=level) as z:
        if folders:
            z.writestr(zipfile.ZipInfo("xl/"), b"")
            z.writestr(zipfile.ZipInfo("xl/media/"), b"")
        for n, d in items or entries:
            # Empty entries stored: zipfile cannot deflate them under the lowered zip64 limit.
            kind = None if d and n != "stored.bin" else zipfile.ZIP_STORED
            if extras:
                # An extended time stamp and an unknown field before it, and a comment per entry.
                info = zipfile.ZipInfo(n, (2024, 5, 17, 12, 30, 0))
                info.compress_type = kind if kind is not None else method
                info.extra = struct.pack("<HH3s", 0xCAFE, 3, b"abc") + struct.pack("<HHBI", 0x5455, 5, 1, 1715949000)
                info.comment = ("комментарий к " + n).encode()
                z.writestr(info, d)
            else:
                z.writestr(n, d, kind)
        z.comment = comment
    f.close()

write("deflated.zip")
write("stored.zip", zipfile.ZIP_STORED, None)
write("folders.zip", folders=True, comment=b"an archive comment")
write("descriptors.zip", stream=True)
write("extras.zip", extras=True, comment="архив".encode())
limits = (zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT)
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 0, 0
write("zip64.zip")
write("zip64-descriptors.zip", stream=True)
zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits
for name in ("deflated.zip", "stored.zip", "folders.zip", "descriptors.zip", "extras.zip", "zip64.zip", "zip64-descriptors.zip"):
    assert zipfile.ZipFile(path(name)).testzip() is None, name

# Damaged copies of a deflated archive whose "stored.bin" is stored.
write("base.zip", items=entries + [("stored.bin", b"stored bytes " * 40)])
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    write("duplicate.zip", items=entries + [(entries[0][0], b"again")])
    write("duplicate-case.zip", items=entries + [(entries[0][0].upper(), b"again")])
write("badname.zip", items=entries + [("../evil.xml", b"<x/>")])
write("toomany.zip", zipfile.ZIP_STORED, None, items=[("p/%d.xml" % i, b"") for i in range(20001)])

base = open(path("base.zip"), "rb").read()
z = zipfile.ZipFile(path("base.zip"))
central = {}
at = z.start_dir
while base[at:at + 4] == b"PK\x01\x02":
    n, m, k = struct.unpack("<HHH", base[at + 28:at + 34])
    central[base[at + 46:at + 46 + n].decode()] = at
    at += 46 + n + m + k
end = base.rindex(b"PK\x05\x06")

def damaged(name, edit):
    data = bytearray(base)
    edit(data)
    open(path(name), "wb").write(bytes(data))

def put(data, at, fmt, value):
    data[at:at + struct.calcsize(fmt)] = struct.pack(fmt, value)

# The same field of an entry in its local header and in the central directory.
def edit_both(entry, local, middle, fmt, value_of):
    info = z.getinfo(entry)
    def edit(data):
        put(data, info.header_offset + local, fmt, value_of(info))
        put(data, central[entry] + middle, fmt, value_of(info))
    return edit

sheet = "xl/worksheets/sheet1.xml"
damaged("crc.zip", edit_both(sheet, 14, 16, "<I", lambda i: i.CRC ^ 1))
def flip_data(data):
    info = z.getinfo(sheet)
    n, m = struct.unpack("<HH", base[info.header_offset + 26:info.header_offset + 30])
    data[info.header_offset + 30 + n + m + info.compress_size // 2] ^= 0x55
damaged("data.zip", flip_data)
damaged("cut.zip", edit_both(sheet, 18, 20, "<I", lambda i: i.compress_size // 2))
damaged("longer.zip", edit_both(sheet, 22, 24, "<I", lambda i: i.file_size - 10))
damaged("shorter.zip", edit_both(sheet, 22, 24, "<I", lambda i: i.file_size + 10))
damaged("storedsize.zip", edit_both("stored.bin", 22, 24, "<I", lambda i: i.file_size - 1))
damaged("encrypted.zip", edit_both(sheet, 6, 8, "<H", lambda i: i.flag_bits | 1))
damaged("method.zip", edit_both(sheet, 8, 10, "<H", lambda i: 12))
damaged("toolarge.zip", edit_both(sheet, 22, 24, "<I", lambda i: 64 * 1024 * 1024 + 1))
damaged("outside.zip", lambda d: put(d, central[sheet] + 42, "<I", len(base) + 100))
damaged("directory.zip", lambda d: put(d, end + 12, "<I", struct.unpack("<I", base[end + 12:end + 16])[0] + 1000))
damaged("nolocal.zip", lambda d: put(d, z.getinfo(sheet).header_offset, "<I", 0))
# A second directory record for the sheet's bytes under another name: two entries share their data.
def shared(data):
    at = central[sheet]
    n, m, k = struct.unpack("<HHH", base[at + 28:at + 34])
    record = bytearray(base[at:at + 46 + n + m + k])
    record[46:46 + n] = sheet.replace("sheet1", "sheet2").encode()
    count, size, offset = struct.unpack("<HII", base[end + 10:end + 20])
    data[end:end] = record
    put(data, end + len(record) + 8, "<H", count + 1)
    put(data, end + len(record) + 10, "<H", count + 1)
    put(data, end + len(record) + 12, "<I", size + len(record))
damaged("shared.zip", shared)
# The first entry's packed bytes declared to run on into the next entry's local header.
first = z.infolist()[0]
damaged("overrun.zip", edit_both(first.filename, 18, 20, "<I", lambda i: i.compress_size + 30))
open(path("truncated.zip"), "wb").write(base[: len(base) * 2 // 3])
open(path("text.zip"), "wb").write(b"plain text, not an archive\n" * 20)
open(path("empty.zip"), "wb").close()
)PY";

// What zipfile finds in an archive we wrote, next to the source it was loaded from: its own check,
// each entry's packing, flags, mode and data, and whether its packed bytes equal the source's.
const char *kInspect = R"PY(
import datetime, hashlib, json, struct, sys, zipfile

def raw(path):
    data = open(path, "rb").read()
    result = {}
    for info in zipfile.ZipFile(path).infolist():
        at = info.header_offset
        n, m = struct.unpack("<HH", data[at + 26:at + 30])
        result[info.filename] = data[at + 30 + n + m:at + 30 + n + m + info.compress_size]
    return result

source, saved = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(saved)
before = raw(source)
after = raw(saved)
entries = {}
for info in z.infolist():
    entries[info.filename] = {
        "method": info.compress_type,
        "utf8": bool(info.flag_bits & 0x800),
        "mode": info.external_attr >> 16,
        "sha": hashlib.sha256(z.read(info.filename)).hexdigest(),
        "same_packed": info.filename in before and before[info.filename] == after[info.filename],
        "age": abs((datetime.datetime(*info.date_time) - datetime.datetime.now()).total_seconds()),
    }
print(json.dumps({"testzip": z.testzip(), "names": z.namelist(), "entries": entries}))
)PY";

QString sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace

bool TestXlsxPackage::runPython(const QString &script, const QStringList &args, QByteArray *output)
{
    QProcess p;
    p.start(XlsxTestTools::python(), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("python failed: %s", p.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

void TestXlsxPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A sheet far larger than the packing window, an empty part, a binary part with a Cyrillic
    // name and a few small XML parts.
    QByteArray sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= 3000; ++r)
        sheet +=
            QStringLiteral(
                "<row r=\"%1\"><c r=\"A%1\" t=\"str\"><v>точка %2</v></c><c r=\"B%1\"><v>%3</v></c></row>")
                .arg(r)
                .arg(r * 7919 % 1009)
                .arg(double(r) / 7, 0, 'g', 12)
                .toUtf8();
    sheet += "</sheetData></worksheet>";
    QByteArray binary;
    for (int i = 0; i < 3 * 256; ++i)
        binary.append(char((i * 37) & 0xFF));
    m_entries = {{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                 {QStringLiteral("_rels/.rels"), QByteArray("<Relationships/>")},
                 {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
                 {QStringLiteral("xl/media/empty.bin"), QByteArray()},
                 {QStringLiteral("xl/media/рисунок.bin"), binary},
                 {QStringLiteral("docProps/app.xml"), QByteArray("<Properties>приложение</Properties>")}};
    QJsonArray list;
    for (const auto &e : qAsConst(m_entries))
        list.append(QJsonArray{e.first, QString::fromLatin1(e.second.toHex())});
    QFile json(fixture(QStringLiteral("entries.json")));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(list).toJson());
    json.close();
    QVERIFY(runPython(QString::fromUtf8(kFixtures), {m_dir.path()}));
}

void TestXlsxPackage::readsArchivesOfEveryForm_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("deflated at the best level") << "deflated.zip";
    QTest::newRow("stored") << "stored.zip";
    QTest::newRow("folder entries and a comment") << "folders.zip";
    QTest::newRow("data descriptors") << "descriptors.zip";
    QTest::newRow("extra fields and entry comments") << "extras.zip";
    QTest::newRow("zip64 records") << "zip64.zip";
    QTest::newRow("zip64 with data descriptors") << "zip64-descriptors.zip";
}

void TestXlsxPackage::readsArchivesOfEveryForm()
{
    QFETCH(QString, file);
    Package package;
    QString error;
    QVERIFY2(package.load(fixture(file), &error), qPrintable(error));
    QStringList names;
    for (const auto &e : qAsConst(m_entries)) {
        names.append(e.first);
        QVERIFY2(package.data(e.first) == e.second, qPrintable(e.first));
    }
    QCOMPARE(package.names(), names);
    QCOMPARE(package.find(QStringLiteral("XL/Worksheets/Sheet1.xml")),
             QStringLiteral("xl/worksheets/sheet1.xml"));
}

void TestXlsxPackage::refusesDamagedArchives_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("CRC of an entry") << "crc.zip"
                                     << "is damaged: its check sum (CRC) does not match";
    QTest::newRow("packed data changed") << "data.zip"
                                         << "entry \"xl/worksheets/sheet1.xml\" is damaged";
    QTest::newRow("entry cut short") << "cut.zip"
                                     << "its packed data end early";
    QTest::newRow("entry longer than declared") << "longer.zip"
                                                << "it holds more than its declared size";
    QTest::newRow("entry shorter than declared") << "shorter.zip"
                                                 << "its packed data end early";
    QTest::newRow("stored entry of another size") << "storedsize.zip"
                                                  << "its stored size differs";
    QTest::newRow("encrypted entry") << "encrypted.zip"
                                     << "is encrypted";
    QTest::newRow("unknown packing") << "method.zip"
                                     << "packed with method 12";
    QTest::newRow("entry beyond the part limit") << "toolarge.zip"
                                                 << "too many or too large entries";
    QTest::newRow("entry data beyond the file") << "outside.zip"
                                                << "lie outside the file";
    QTest::newRow("local header missing") << "nolocal.zip"
                                          << "lie outside the file";
    QTest::newRow("directory beyond the file") << "directory.zip"
                                               << "central directory lies outside the file";
    QTest::newRow("two entries sharing their data") << "shared.zip"
                                                    << "entries overlap";
    QTest::newRow("entry running into the next") << "overrun.zip"
                                                 << "entries overlap";
    QTest::newRow("entry twice") << "duplicate.zip"
                                 << "appears twice";
    QTest::newRow("entry twice in another case") << "duplicate-case.zip"
                                                 << "appears twice";
    QTest::newRow("entry leaving the package") << "badname.zip"
                                               << "bad entry name \"../evil.xml\"";
    QTest::newRow("too many entries") << "toomany.zip"
                                      << "too many entries";
    QTest::newRow("file cut short") << "truncated.zip"
                                    << "not a zip archive";
    QTest::newRow("plain text") << "text.zip"
                                << "not a zip archive";
    QTest::newRow("empty file") << "empty.zip"
                                << "not a zip archive";
}

void TestXlsxPackage::refusesDamagedArchives()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    Package package;
    QString error;
    QVERIFY(!package.load(fixture(file), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(error.contains(fixture(file)));
    QVERIFY(package.names().isEmpty());
    QVERIFY(!package.contains(QStringLiteral("[Content_Types].xml")));
}

void TestXlsxPackage::savedArchivePassesZipfile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("from deflated entries") << "deflated.zip";
    QTest::newRow("from stored entries") << "stored.zip";
    QTest::newRow("from data descriptors") << "descriptors.zip";
    QTest::newRow("from zip64 records") << "zip64-descriptors.zip";
}

void TestXlsxPackage::savedArchivePassesZipfile()
{
    QFETCH(QString, file);
    Package package;
    QString error;
    QVERIFY2(package.load(fixture(file), &error), qPrintable(error));
    // Two parts changed (one far beyond the packing window and beyond the size saved stored), one
    // added, one removed.
    QByteArray sheet = package.data(QStringLiteral("xl/worksheets/sheet1.xml"));
    sheet.replace("точка", "значение");
    for (int i = 0; sheet.size() <= Package::MaxStoredPartSize; ++i)
        sheet += "<!-- " + QByteArray::number(i * 7919 % 100003) + " -->";
    package.setData(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    package.setData(QStringLiteral("_rels/.rels"), QByteArray("<Relationships>changed</Relationships>"));
    package.setData(QStringLiteral("xl/added.xml"), QByteArray("<added/>"));
    package.remove(QStringLiteral("docProps/app.xml"));
    const QString out = m_dir.filePath(QStringLiteral("saved-") + file + QStringLiteral(".xlsx"));
    QVERIFY2(package.save(out, &error), qPrintable(error));

    QByteArray inspected;
    QVERIFY(runPython(QString::fromUtf8(kInspect), {fixture(file), out}, &inspected));
    const QJsonObject info = QJsonDocument::fromJson(inspected).object();
    QVERIFY(!info.isEmpty());
    QVERIFY(info.value("testzip").isNull());
    const QStringList expectedNames{
        QStringLiteral("[Content_Types].xml"),      QStringLiteral("_rels/.rels"),
        QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/media/empty.bin"),
        QStringLiteral("xl/media/рисунок.bin"),     QStringLiteral("xl/added.xml")};
    QStringList names;
    for (const QJsonValue &v : info.value("names").toArray())
        names.append(v.toString());
    QCOMPARE(names, expectedNames);
    const QJsonObject entries = info.value("entries").toObject();
    for (const QString &name : expectedNames) {
        const QJsonObject e = entries.value(name).toObject();
        const bool changed = name == QLatin1String("xl/worksheets/sheet1.xml") ||
                             name == QLatin1String("_rels/.rels") || name == QLatin1String("xl/added.xml");
        QByteArray expected = name == QLatin1String("xl/added.xml") ? QByteArray("<added/>") : QByteArray();
        for (const auto &entry : qAsConst(m_entries)) {
            if (entry.first == name)
                expected = entry.second;
        }
        if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            expected = sheet;
        if (name == QLatin1String("_rels/.rels"))
            expected = "<Relationships>changed</Relationships>";
        QCOMPARE(e.value("sha").toString(), sha(expected));
        // Untouched entries keep their packed bytes and packing; changed ones are stored, or
        // deflated when large.
        QCOMPARE(e.value("same_packed").toBool(), !changed);
        const bool storedSource = file == QLatin1String("stored.zip") || expected.isEmpty();
        const int changedMethod = expected.size() > Package::MaxStoredPartSize ? 8 : 0;
        QCOMPARE(e.value("method").toInt(), changed ? changedMethod : storedSource ? 0 : 8);
        QCOMPARE(e.value("utf8").toBool(), name.contains(QStringLiteral("рисунок")));
        QCOMPARE(e.value("mode").toInt(), 0100644);
        // Every entry carries the local time of the save (to two seconds, as the format keeps it).
        QVERIFY2(e.value("age").toDouble() < 120, qPrintable(QString::number(e.value("age").toDouble())));
    }
    // What we wrote reads back whole.
    Package again;
    QVERIFY2(again.load(out, &error), qPrintable(error));
    QCOMPARE(again.data(QStringLiteral("xl/worksheets/sheet1.xml")), sheet);
    QCOMPARE(again.names(), expectedNames);
}

// A failed load keeps nothing of the package loaded before; an empty package saves as a valid
// empty archive.
void TestXlsxPackage::failedLoadLeavesEmptyPackage()
{
    Package package;
    QString error;
    QVERIFY(package.load(fixture(QStringLiteral("deflated.zip")), &error));
    QVERIFY(!package.load(fixture(QStringLiteral("crc.zip")), &error));
    QVERIFY(package.names().isEmpty());
    QVERIFY(package.data(QStringLiteral("_rels/.rels")).isEmpty());
    const QString out = m_dir.filePath(QStringLiteral("empty-saved.xlsx"));
    QVERIFY2(package.save(out, &error), qPrintable(error));
    QByteArray listed;
    QVERIFY(runPython(QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                     "print(len(z.namelist()), z.testzip())\n"),
                      {out}, &listed));
    QCOMPARE(listed.trimmed(), QByteArray("0 None"));
}

// A device, a pipe or a folder chosen as a workbook is refused at once instead of being read
// without end or blocking the load.
void TestXlsxPackage::refusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("path");
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.xlsx"));
    QVERIFY(QFile::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("pipe without a writer") << fifo;
    QTest::newRow("folder") << m_dir.path();
}

void TestXlsxPackage::refusesWhatIsNotAFile()
{
    QFETCH(QString, path);
    Package package;
    QString error;
    QVERIFY(!package.load(path, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(package.names().isEmpty());
}

QTEST_GUILESS_MAIN(TestXlsxPackage)
#include "tst_xlsxpackage.moc"
