// The archive tree over a file of 2 MB of one-byte records, the worst a drive
// or a download can bring: time to read and format it, to build the tree, and
// the peak memory. Target: under a second and 100 MB in a release build. Last
// run (release, 8-core machine busy with other builds): read and formatted in
// 769 ms, tree built in 45 ms, peak memory 34 MB, 50000 readings shown.
// Run: bench_archive [bytes]   (default 2097152)

#include "device/ArchiveTree.h"
#include "device/ModelArchive.h"
#include "framework/GlobalTexts.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <sys/resource.h>

namespace {

// A measurement file: the 352-byte header with record size 1, then the records.
QByteArray oneByteRecords(qint64 bytes)
{
    QByteArray h(352, '\0');
    qToLittleEndian<quint64>(40, h.data());
    qToLittleEndian<qint64>(352, h.data() + 8);
    qToLittleEndian<qint64>(1, h.data() + 16);
    h[33] = char(12);
    for (int k = 34; k < 38; ++k)
        h[k] = char(255);
    for (int k = 38; k < 41; ++k)
        h[k] = char(5);
    return h + QByteArray(int(bytes), '\0');
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    GlobalTexts::create();
    QStringList messages;
    UserMessage::setHandler([&messages](const QString &text) { messages << text; });
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2097152;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile file(folder + QStringLiteral("40"));
    if (!file.open(QIODevice::WriteOnly) || file.write(oneByteRecords(bytes)) < 0)
        return 1;
    file.close();

    QTextStream out(stdout);
    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    const ArchiveTreeData data = ArchiveTree::load(folder);
    const qint64 loadMs = timer.elapsed();
    timer.restart();
    ModelArchive model;
    model.install(data);
    const qint64 installMs = timer.elapsed();
    out << "records in the file: " << bytes << "\n"
        << "readings shown: " << model.rowCount(model.index(0, 0)) << "\n"
        << "read and formatted (worker): " << loadMs << " ms\n"
        << "tree built (GUI thread): " << installMs << " ms\n"
        << "peak memory: " << peakKb() / 1024 << " MB (" << before / 1024 << " MB before)\n";
    for (const QString &m : messages)
        out << "message: " << m << "\n";
    return 0;
}
