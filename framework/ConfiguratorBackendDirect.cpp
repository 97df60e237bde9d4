/*
 * Reads and writes one INI file at a time, with one group at a time held in m_groupText. Reading,
 * open() loads the file whole, beginGroup() copies the wanted group's lines into the buffer and
 * readEntry() searches them; writing, writeEntry() appends lines there and endGroup() sends them
 * to the file. When the target exists, a save goes to a side file, and commit() renames it into
 * place only if no error was recorded since open(). Lines that were read are marked in m_taken and
 * values that did not read collect in m_unread, which tells what a load left over.
 */
#include "framework/ConfiguratorBackendDirect.h"

#include "framework/FileErrorText.h"
#include "framework/HParameter.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {
// Reserved at construction and also the limit: a line that would bring the group's text to this
// many bytes is refused, so the longest text held is 2499999 bytes.
constexpr int kGroupTextLimit = 2500000;
constexpr int kLineReserve = 50000;
const char kLineEnd = '\n';

// The backslash itself is doubled, so that unescapeLines() can tell the two cases apart: a
// backslash followed by "n" becomes two backslashes and "n", a line feed becomes one backslash and
// "n".
QString escapeLines(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// A stored time or date its row takes as it is: within the limits it has. An
// empty one is "no value", which a row with a lower limit does not hold.
template <class T> bool withinLimits(const T &x, const T &minimum, const T &maximum)
{
    if (!x.isValid())
        return !minimum.isValid();
    // Both limits belong to the range, and an invalid limit means none on that side.
    return !(minimum.isValid() && x < minimum) && !(maximum.isValid() && maximum < x);
}

// Undoes escapeLines() in one pass from the left, taking a backslash together with the character
// after it. A backslash at the very end has no partner and is kept; a pair with another letter
// gives just that letter.
QString unescapeLines(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            if (next == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (next == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else
                out += next;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

ConfiguratorBackendDirect::ConfiguratorBackendDirect()
{
    m_groupText.reserve(kGroupTextLimit);
    m_line.reserve(kLineReserve);
}

ConfiguratorBackendDirect::~ConfiguratorBackendDirect()
{
    // Deleting the QFile closes it but runs no commit(), so a save has to end with close() to
    // replace an existing target.
    delete m_file;
}

// Returns the first problem of the file's form as a text for the user, or an empty string when
// there is none. The encoding comes first, because line and header checks mean nothing on text in
// another encoding.
QString ConfiguratorBackendDirect::formProblemOf(const QByteArray &content, bool strictLineEnds)
{
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF"))
        return QStringLiteral("файл записан в кодировке UTF-16; программа читает его только в UTF-8.");
    if (content.contains('\0'))
        return QStringLiteral("в файле есть нулевые байты: это не текст в UTF-8 (UTF-16?).");
    // Once the CR LF pairs are LF, a CR still in the text stands alone, which is what the two
    // strict checks look for.
    QByteArray text = QByteArray(content).replace("\r\n", "\n");
    const int cr = text.indexOf('\r');
    if (strictLineEnds && cr >= 0 && !text.contains('\n'))
        return QStringLiteral("строки файла разделены только знаком CR; программа читает строки, "
                              "разделённые LF или CR LF.");
    if (strictLineEnds && cr >= 0)
        return QStringLiteral("в строке %1 знак CR без LF за ним.").arg(text.left(cr).count('\n') + 1);
    // Without strict line ends a lone CR ends a line, as it does in open().
    text.replace('\r', '\n');
    if (!text.isEmpty() && !text.endsWith('\n')) {
        const int start = text.lastIndexOf('\n') + 1;
        return QStringLiteral("последняя строка %1 «%2» не закончена: файл обрезан.")
            .arg(text.count('\n') + 1)
            .arg(QString::fromUtf8(text.mid(start)).trimmed());
    }
    // One group, one header: a second one would be read as nothing, then lost at the save.
    QHash<QByteArray, int> headers;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).trimmed();
        if (i == 0 && line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3).trimmed();
        if (!line.startsWith('[') || !line.endsWith(']'))
            continue;
        // Headers are compared trimmed but byte for byte, as in beginGroup(), so "[View]" and
        // "[VIEW]" are two groups. The indexes count from 0 and are shown from 1.
        if (headers.contains(line))
            return QStringLiteral("группа %1 записана в файле не один раз (строки %2 и %3).")
                .arg(QString::fromUtf8(line))
                .arg(headers.value(line) + 1)
                .arg(i + 1);
        headers.insert(line, i);
    }
    return QString();
}

void ConfiguratorBackendDirect::setError(const QString &text)
{
    // The first text wins: a later failure keeps the flag set but does not replace the message,
    // which so names the failure that came first.
    if (!m_error || m_errorString.isEmpty())
        m_errorString = text;
    m_error = true;
}

bool ConfiguratorBackendDirect::open(bool write, const QString &path)
{
    // Ends the file still held, committing it if it was being written. This must come before the
    // resets below, since commit() works from the old m_path, m_replacing and m_error.
    if (m_file)
        close();
    // The error, the unread values and the form problem are reset here and not in close(), so they
    // can still be asked for after the file is released.
    m_error = false;
    m_replacing = false;
    m_committed = false;
    m_errorString.clear();
    writing = write;
    m_groupText.resize(0); // keeps the reserved capacity
    m_groupHeader.clear();
    m_keyPrefix.clear();
    m_arrayStack.clear();
    m_searchPos = 0;
    m_content.clear();
    m_readPos = 0;
    m_lineStarts.clear();
    m_taken.clear();
    m_groupLines.clear();
    m_unread.clear();
    m_formProblem.clear();
    m_path = path;
    m_sourcePath = path;

    if (write) {
        // An existing target stays untouched while its new text is written beside it. A missing
        // target has no text to protect and is written directly.
        QString target = path;
        if (QFile::exists(path)) {
            target = path + QStringLiteral(".save");
            m_replacing = true;
        }
        m_file = new QFile(target);
        // A failure is only recorded: the caller's groups still run, endGroup() finds the file
        // closed and commit() returns false.
        if (!m_file->open(QIODevice::ReadWrite | QIODevice::Truncate))
            setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
        return true;
    }

    // A save interrupted between its two renames leaves no target and the
    // complete new text under ".save". (A missing target with only a ".delete"
    // is a file the user removed: its defaults apply.)
    if (!QFile::exists(path)) {
        const QString saved = path + QStringLiteral(".save");
        if (QFile::exists(saved))
            m_sourcePath = saved;
    }
    m_file = new QFile(m_sourcePath);
    // A pipe or a device in the file's place would never end (or never start)
    // a read.
    const QFileInfo source(m_sourcePath);
    if (source.exists() && !source.isFile() && !source.isDir()) {
        setError(m_sourcePath + QStringLiteral(": ") + tr("это не файл (канал или устройство)"));
        // The file stays unopened, so beginGroup() answers true and readEntry() hands back the
        // defaults, as after a failed open.
        return true;
    }
    if (!m_file->open(QIODevice::ReadOnly)) {
        setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
        return true;
    }
    // The form is judged on the bytes as stored: after the replacements below a lone CR could no
    // longer be told from a line feed.
    m_content = m_file->readAll();
    // Every file names its form (UTF-16, NUL bytes, cut, a repeated group; a
    // hand-edited one also CR-only) before it is read.
    m_formProblem = formProblemOf(m_content, m_handEdited);
    // Line ends as any editor leaves them; the byte order mark would hide the
    // first header. The lines keep their numbers.
    m_content.replace("\r\n", "\n");
    m_content.replace('\r', '\n');
    if (m_content.startsWith("\xEF\xBB\xBF"))
        m_content.remove(0, 3);
    // Collects the offset at which each line starts, in rising order, for the search in
    // markTaken(). The lines "[A]" and "x=1", each with its line feed, give 0 and 4.
    for (int pos = 0; pos < m_content.size();) {
        m_lineStarts.append(pos);
        const int end = m_content.indexOf(kLineEnd, pos);
        pos = end < 0 ? m_content.size() : end + 1;
    }
    m_taken.fill(false, m_lineStarts.size());
    // readAll() returns what it got without reporting a failure, so the file's own state has to be
    // asked.
    if (m_file->error() != QFileDevice::NoError)
        setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
    return true;
}

// When replacing, the new text is finished and closed first, then the target is renamed to
// ".delete" and ".save" to the target. This order keeps a complete version under one of the three
// names at each step.
bool ConfiguratorBackendDirect::commit()
{
    if (!m_file || !writing)
        return !m_error;
    // close() calls this again after an explicit commit(); the second call repeats the outcome and
    // renames nothing.
    if (m_committed)
        return !m_error;
    m_committed = true;
    if (!m_file->isOpen()) {
        // The save file was never opened: nothing is moved, the target keeps its text.
        if (!m_error)
            setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
        return false;
    }
    // Buffered bytes may fail to reach the file only now, for example on a full disk, so both the
    // flush and the close are checked before any rename.
    if (!m_file->flush())
        setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
    if (!m_replacing) {
        // Written straight to a missing target: a save file an interrupted save
        // left is older, and would come back once the target is removed.
        if (!m_error)
            QFile::remove(m_path + QStringLiteral(".save"));
        return !m_error;
    }

    const QString saved = m_path + QStringLiteral(".save");
    const QString previous = m_path + QStringLiteral(".delete");
    if (m_error) {
        // An incomplete text never replaces the target.
        QFile::remove(saved);
        return false;
    }
    // QFile::rename() does not overwrite an existing file, so the ".delete" left by the save
    // before has to go first.
    if (QFile::exists(previous) && !QFile::remove(previous)) {
        setError(previous + QStringLiteral(": не удалось удалить"));
        return false;
    }
    QFile current(m_path);
    if (!current.rename(previous)) {
        setError(m_path + QStringLiteral(": ") + FileErrorText::of(current));
        return false;
    }
    QFile next(saved);
    if (!next.rename(m_path)) {
        setError(m_path + QStringLiteral(": ") + FileErrorText::of(next));
        // Put the previous version back; should that fail too, loading finds
        // the new text under ".save".
        QFile::rename(previous, m_path);
        return false;
    }
    // The replaced version stays under ".delete" until the next save of this path.
    return true;
}

bool ConfiguratorBackendDirect::close()
{
    bool result = true;
    if (writing)
        result = commit();
    delete m_file;
    m_file = nullptr;
    // untakenLines() works from the content and the line tables, so it has to be called before
    // close().
    m_content.clear();
    m_lineStarts.clear();
    m_taken.clear();
    m_groupLines.clear();
    m_groupText.resize(0); // keeps the reserved capacity
    return result;
}

// Joins the stack from the outermost array inwards: "row" at 2 holding "col" at 0 gives the prefix
// "row\2\col\0\" for the keys.
void ConfiguratorBackendDirect::rebuildPrefix()
{
    m_keyPrefix.clear();
    for (const auto &entry : qAsConst(m_arrayStack))
        m_keyPrefix += entry.first + QLatin1Char('\\') + entry.second + QLatin1Char('\\');
}

// Everything put into a group passes this check, except the header that clearGroup() restores. A
// refused line also sets the error, so commit() will not put a save with a line missing in place
// of the target.
bool ConfiguratorBackendDirect::appendToGroup(const QByteArray &line, const char *overflowWarning)
{
    if (m_groupText.size() + line.size() >= kGroupTextLimit) {
        qWarning() << overflowWarning;
        setError(QStringLiteral("%1: группа длиннее %2 байт (%3)")
                     .arg(m_groupHeader)
                     .arg(kGroupTextLimit)
                     .arg(QString::fromLatin1(overflowWarning)));
        return false;
    }
    m_groupText.append(line);
    return true;
}

// Gives the line at m_readPos with its line feed and moves past it; a last line without one is
// given as it stands. At the end `out` is left empty.
bool ConfiguratorBackendDirect::nextLine(QByteArray &out)
{
    out.resize(0);
    if (m_readPos >= m_content.size())
        return false;
    int end = m_content.indexOf(kLineEnd, m_readPos);
    end = end < 0 ? m_content.size() : end + 1;
    out.append(m_content.constData() + m_readPos, end - m_readPos);
    m_readPos = end;
    return true;
}

// An empty `wanted` asks for any header. Otherwise it must end with a line feed, the form
// beginGroup() builds, because one is added to the trimmed line before comparing.
bool ConfiguratorBackendDirect::isHeader(const QByteArray &line, const QByteArray &wanted) const
{
    const QByteArray text = line.trimmed();
    return wanted.isEmpty() ? text.startsWith('[') && text.endsWith(']') : text + kLineEnd == wanted;
}

void ConfiguratorBackendDirect::markTaken(int offset)
{
    // Finds the first line that starts after the offset; the one before it holds the offset. With
    // starts 0, 4 and 9, offset 4 finds the 9, so the line with index 1 is marked.
    const auto it = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), offset);
    if (it != m_lineStarts.cbegin())
        m_taken[int(it - m_lineStarts.cbegin()) - 1] = true;
}

// Lists the lines no read has marked, in two passes. The first collects the keys that were read,
// by group, so that the second can flag a left-over line whose key was read from another line of
// the same group. Blank lines are passed over; the header of a group that was not opened is
// listed.
QVector<ConfiguratorBackendDirect::FileLine> ConfiguratorBackendDirect::untakenLines() const
{
    auto lineAt = [this](int i) {
        const int end = i + 1 < m_lineStarts.size() ? m_lineStarts.at(i + 1) : m_content.size();
        return m_content.mid(m_lineStarts.at(i), end - m_lineStarts.at(i));
    };
    // The keys ("key=" as the line begins) of the lines read, by group.
    QSet<QByteArray> takenKeys;
    QByteArray groupKey;
    for (int i = 0; i < m_lineStarts.size(); ++i) {
        const QByteArray line = lineAt(i);
        if (isHeader(line, QByteArray()))
            groupKey = line.trimmed() + kLineEnd;
        else if (m_taken.at(i) && line.contains('='))
            takenKeys.insert(groupKey + line.left(line.indexOf('=') + 1));
    }
    QVector<FileLine> lines;
    QString group;
    groupKey.clear();
    for (int i = 0; i < m_lineStarts.size(); ++i) {
        const QByteArray line = lineAt(i);
        const bool header = isHeader(line, QByteArray());
        const QString text = QString::fromUtf8(line).trimmed();
        if (!m_taken.at(i) && !text.isEmpty())
            lines.append({i + 1, text, header, group,
                          !header && line.contains('=') &&
                              takenKeys.contains(groupKey + line.left(line.indexOf('=') + 1))});
        // The group changes only after the line is listed, so a header's own entry carries the
        // group before it.
        if (header) {
            group = text;
            groupKey = line.trimmed() + kLineEnd;
        }
    }
    return lines;
}

// Reading searches from the present position to the end and then from the top, so groups opened in
// the file's order are found without a second pass, and another order works too.
bool ConfiguratorBackendDirect::beginGroup(const QString &name)
{
    m_groupHeader = QLatin1Char('[') + name + QLatin1Char(']');
    m_groupText.resize(0); // keeps the reserved capacity
    m_groupLines.clear();
    m_searchPos = 0;
    if (writing) {
        // The header is the buffer's first line, which lets endGroup() recognise a group without
        // entries.
        appendToGroup(m_groupHeader.toLatin1() + kLineEnd, "BUFFER GROUP WRITE OVERFLOW!");
        return true;
    }
    // With no open file the group counts as present, so callers go on to their reads and get the
    // defaults.
    if (!m_file || !m_file->isOpen())
        return true;

    const QByteArray wanted = m_groupHeader.toLatin1() + kLineEnd;
    const int startPos = m_readPos;
    bool found = false;
    // Trails one line behind m_readPos: it is the offset of the line now in m_line, needed to mark
    // the header.
    int at = m_readPos;
    while (nextLine(m_line)) {
        if (isHeader(m_line, wanted)) {
            found = true;
            break;
        }
        at = m_readPos;
    }
    if (!found) {
        // Second pass from the top, up to where the first one began.
        m_readPos = 0;
        at = 0;
        while (m_readPos < startPos && nextLine(m_line)) {
            if (isHeader(m_line, wanted)) {
                found = true;
                break;
            }
            at = m_readPos;
        }
    }
    // The group buffer is empty here and m_readPos is back where the search began, so reads made
    // in spite of the result find nothing and the next search is not disturbed.
    if (!found)
        return false;
    markTaken(at);
    for (at = m_readPos; nextLine(m_line); at = m_readPos) {
        if (isHeader(m_line, QByteArray())) {
            m_readPos = at; // the next group's header
            break;
        }
        if (m_line.trimmed().isEmpty())
            continue;
        const int offset = m_groupText.size();
        // Blank lines are left out of the buffer, so its offsets differ from those of the file.
        // Each pair ties the two together, and readEntry() uses it to mark the file's line for a
        // key it found.
        if (appendToGroup(m_line, "BUFFER GROUP READ OVERFLOW!"))
            m_groupLines.append(qMakePair(offset, at));
    }
    return true;
}

void ConfiguratorBackendDirect::endGroup()
{
    // A header alone holds one line feed, so at least two mean there is an entry. "[A]" by itself
    // is dropped; "[A]" with "x=1" is written with an empty line after it.
    if (writing && m_groupText.count(kLineEnd) >= 2) {
        appendToGroup(QByteArray(1, kLineEnd), "BUFFER GROUP WRITE OVERFLOW!");
        if (!m_file || !m_file->isOpen()) {
            setError(m_path + QStringLiteral(": файл не открыт"));
        } else if (m_file->write(m_groupText) != m_groupText.size()) {
            setError(m_file->fileName() + QStringLiteral(": ") + FileErrorText::of(*m_file));
        }
    }
    // Arrays still open end with the group, so their prefix cannot get onto the keys of the next
    // one.
    m_arrayStack.clear();
    m_keyPrefix.clear();
    m_groupHeader.clear();
    m_groupText.resize(0); // keeps the reserved capacity
    m_groupLines.clear();
    m_searchPos = 0;
}

void ConfiguratorBackendDirect::rawEntries(QByteArray &text)
{
    // When reading, the buffer holds the entries without their header, so the text can later be
    // given to a writing call as it is.
    if (!writing) {
        // Carried as they are: every line of the group is taken.
        text = m_groupText;
        for (const auto &line : qAsConst(m_groupLines))
            markTaken(line.second);
        return;
    }
    // The lines are already in stored form, so neither prefix nor escape is added. Empty pieces,
    // such as the one after the last line feed, are skipped.
    for (const QByteArray &line : text.split(kLineEnd))
        if (!line.trimmed().isEmpty())
            appendToGroup(line + kLineEnd, "BUFFER GROUP WRITE OVERFLOW!");
}

void ConfiguratorBackendDirect::clearGroup()
{
    m_groupText.resize(0); // keeps the reserved capacity
    // endGroup() writes the buffer as it stands, so the header has to be put back for entries that
    // follow. If none do, the group is left out.
    if (!m_groupHeader.isEmpty())
        m_groupText.append(m_groupHeader.toLatin1() + kLineEnd);
}

void ConfiguratorBackendDirect::beginArray(const QString &name, int index)
{
    m_arrayStack.append(qMakePair(name, QString::number(index)));
    rebuildPrefix();
}

// Changes the innermost array only: under "a\1\b\0\" index 5 gives "a\1\b\5\" for the next keys.
// Without an open array nothing happens.
void ConfiguratorBackendDirect::setArrayIndex(int index)
{
    if (m_arrayStack.isEmpty())
        return;
    m_arrayStack.last().second = QString::number(index);
    rebuildPrefix();
}

void ConfiguratorBackendDirect::endArray()
{
    if (m_arrayStack.isEmpty())
        return;
    m_arrayStack.removeLast();
    rebuildPrefix();
}

// Makes a text that fits on one line and that stringToVariant() turns back. White space in front
// needs no escape: the key and "=" stand before it, so the trimming in readEntry() does not reach
// it.
QString ConfiguratorBackendDirect::variantToString(const QVariant &value)
{
    QString text;
    // Times and date-times in the ISO form without milliseconds; the
    // milliseconds are written only when there are some.
    if (value.type() == QVariant::Time) {
        const QTime t = value.toTime();
        text = t.toString(t.msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
    } else if (value.type() == QVariant::DateTime) {
        const QDateTime dt = value.toDateTime();
        text = dt.toString(dt.time().msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
    } else {
        text = value.toString();
    }
    // Line ends would break the line, white space at the end would be trimmed
    // off on reading: both take the escape form.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        (!text.isEmpty() && text.back().isSpace()))
        return QStringLiteral("@Lines(") + escapeLines(text) + QLatin1Char(')');
    // A leading "@" marks the special forms, so an ordinary text that begins with one gets a
    // second: "@Lines(x)" is stored as "@@Lines(x)" and comes back as typed.
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    return text;
}

QVariant ConfiguratorBackendDirect::stringToVariant(const QString &text)
{
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.endsWith(QLatin1Char(')'))) {
            if (text.startsWith(QLatin1String("@ByteArray("))) {
                // Cuts the 11 characters of the opening mark and the closing bracket, 12 in all.
                return QVariant(text.mid(11, text.size() - 12).toLatin1());
            }
            if (text.startsWith(QLatin1String("@Variant("))) {
                // The closing bracket stays in the bytes; the stream stops after one value and
                // does not need it removed.
                QByteArray bytes = text.mid(9).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                // The version fixes the byte layout of the stored value; with another one the same
                // bytes could read differently.
                stream.setVersion(QDataStream::Qt_4_0);
                QVariant result;
                stream >> result;
                return result;
            }
            if (text.startsWith(QLatin1String("@Lines("))) {
                return QVariant(unescapeLines(text.mid(7, text.size() - 8)));
            }
            // Gives an invalid variant, which loadParametr() and syncInt() treat like a missing
            // key.
            if (text == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        // One of the doubled signs is dropped. A single "@" that opens none of the forms above
        // falls through and is kept as plain text.
        if (text.startsWith(QLatin1String("@@")))
            return QVariant(text.mid(1));
    }
    return QVariant(text);
}

void ConfiguratorBackendDirect::writeEntry(const QString &key, const QVariant &value)
{
    const QByteArray line = (m_keyPrefix + key).toUtf8() + '=' + variantToString(value).toUtf8() + kLineEnd;
    appendToGroup(line, "BUFFER GROUP WRITE OVERFLOW!");
}

// The search starts after the line found last, so keys asked for in their stored order match at
// once; other orders cost a walk through the group. A missing key returns the default and leaves
// the position alone.
QVariant ConfiguratorBackendDirect::readEntry(const QString &key, const QVariant &defaultValue)
{
    if (!m_file || !m_file->isOpen())
        return defaultValue;
    // The "=" belongs to the search key, so "speed" does not match a line "speed2=5".
    m_searchKey = (m_keyPrefix + key).toUtf8() + '=';

    // A match is a line beginning with the search key: from searchPos to the
    // end, then from the start up to searchPos.
    auto findFrom = [this](int from, int to) -> int {
        int pos = from;
        while (pos < to) {
            // The length test keeps memcmp() within the buffer when the last line is shorter than
            // the key.
            if (m_groupText.size() - pos >= m_searchKey.size() &&
                memcmp(m_groupText.constData() + pos, m_searchKey.constData(),
                       static_cast<size_t>(m_searchKey.size())) == 0)
                return pos;
            const int next = m_groupText.indexOf(kLineEnd, pos);
            if (next < 0)
                return -1;
            pos = next + 1;
        }
        return -1;
    };
    int found = findFrom(m_searchPos, m_groupText.size());
    if (found < 0 && m_searchPos > 0)
        found = findFrom(0, m_searchPos);
    if (found < 0) {
        qDebug() << "VALUE NOT FOUND" << m_groupHeader << m_searchKey;
        return defaultValue;
    }
    int end = m_groupText.indexOf(kLineEnd, found);
    end = end < 0 ? m_groupText.size() : end + 1;
    m_line.resize(0);
    m_line.append(m_groupText.constData() + found, end - found);
    m_searchPos = end;
    {
        // The pairs were added in rising order, so a binary search finds the one for this line.
        const auto line = std::lower_bound(m_groupLines.cbegin(), m_groupLines.cend(), found,
                                           [](const QPair<int, int> &l, int pos) { return l.first < pos; });
        if (line != m_groupLines.cend() && line->first == found)
            markTaken(line->second);
    }
    const int nul = m_line.indexOf('\0');
    const QString text = QString::fromUtf8(m_line.constData(), nul < 0 ? m_line.size() : nul).trimmed();
    const int eq = text.indexOf(QLatin1Char('='));
    // Only the first "=" separates, so "a=b=c" gives "b=c". An empty value is still a valid, empty
    // string, unlike a missing key.
    return stringToVariant(eq < 0 ? QString() : text.mid(eq + 1));
}

int ConfiguratorBackendDirect::syncInt(const QString &key, int value, int max, int min)
{
    int number = value;
    if (writing) {
        writeEntry(key, value);
    } else {
        // Missing: 0; a text that is no integer keeps the value given.
        const QVariant stored = readEntry(key, QVariant());
        bool ok = true;
        // A missing key counts as 0 and is clamped without a note: with min 1 the result is 1.
        number = stored.isValid() ? stored.toInt(&ok) : 0;
        if (!ok) {
            noteUnread(key, stored.toString(), tr("не целое число"));
            number = value;
        } else if (stored.isValid() && (number < min || number > max)) {
            // Clamped as a count must be, but never without a word.
            noteUnread(key, stored.toString(), limitsText(QString::number(min), QString::number(max)));
        }
    }
    // min is applied last and so wins when the limits cross: value 5 with max 0 and min 1 gives 1.
    return std::max(std::min(number, max), min);
}

void ConfiguratorBackendDirect::saveValue(const QString &key, const QString &text)
{
    writeEntry(key, text);
}

void ConfiguratorBackendDirect::loadValue(const QString &key, QString &text)
{
    // The present text is passed as the default, which is how a missing key leaves it unchanged.
    text = readEntry(key, text).toString();
}

void ConfiguratorBackendDirect::parameter(const QString &key, HParameter *p)
{
    if (writing)
        saveParametr(key, p);
    else
        loadParametr(key, p);
}

void ConfiguratorBackendDirect::saveParametr(const QString &key, HParameter *p)
{
    // The codes decide which class the pointer is cast to, and static_cast checks nothing, so this
    // pairing and the one in loadParametr() must stay the same.
    switch (p->type()) {
    case 0:
        writeEntry(key, static_cast<ParameterDouble *>(p)->value());
        break;
    case 1:
        writeEntry(key, static_cast<ParameterInt *>(p)->value());
        break;
    case 2:
        writeEntry(key, static_cast<int>(static_cast<ParameterEnum *>(p)->value()));
        break;
    case 3:
    case 4:
        writeEntry(key, static_cast<ParameterString *>(p)->value());
        break;
    case 5:
        writeEntry(key, static_cast<ParameterTime *>(p)->value());
        break;
    case 6:
        writeEntry(key, static_cast<ParameterDate *>(p)->value());
        break;
    case 7:
        writeEntry(key, static_cast<ParameterDateTime *>(p)->value());
        break;
    case 8:
        // An unset address gives an empty text, which loadParametr() takes back as an unset
        // address.
        writeEntry(key, static_cast<ParameterHostAddress *>(p)->value().toString());
        break;
    case 9:
        writeEntry(key, static_cast<ParameterPath *>(p)->path());
        break;
    default:
        qWarning() << "Configurator::saveParametr ERROR";
        break;
    }
}

void ConfiguratorBackendDirect::loadParametr(const QString &key, HParameter *p)
{
    // A missing key leaves the value as it is; so does a text that does not
    // read as the kind's value, which is named instead.
    const QVariant stored = readEntry(key, QVariant());
    if (!stored.isValid())
        return;
    const QString text = stored.toString();
    bool ok = false;
    // A time, date or date and time: empty is "no value"; otherwise it must read and lie
    // within the row's limits.
    auto takeMoment = [&](auto *row, const auto &x, const QString &notKind) {
        // An empty text passes here and is judged by withinLimits(), so only a row without a lower
        // limit takes it. Only the limits note is marked as beyond limits; a text of the wrong
        // kind stays wrong whatever the limits become.
        if (!x.isValid() && !text.trimmed().isEmpty())
            noteUnread(key, text, notKind);
        else if (!withinLimits(x, row->minimum(), row->maximum()))
            noteUnread(key, text,
                       limitsText(row->minimum().toString(Qt::ISODate), row->maximum().toString(Qt::ISODate)),
                       true);
        else
            row->setValue(x);
    };
    switch (p->type()) {
    case 0: {
        auto *d = static_cast<ParameterDouble *>(p);
        const double x = stored.toDouble(&ok);
        bool beyond = false;
        // An empty answer means the number may be set; otherwise the row keeps its value and the
        // answer becomes the note.
        const QString why = numberProblem(d, ok, x, &beyond);
        if (why.isEmpty())
            d->setValue(x);
        else
            noteUnread(key, text, why, beyond);
        break;
    }
    case 1: {
        auto *n = static_cast<ParameterInt *>(p);
        const int x = stored.toInt(&ok);
        bool beyond = false;
        const QString why = numberProblem(n, ok, x, &beyond);
        if (why.isEmpty())
            n->setValue(x);
        else
            noteUnread(key, text, why, beyond);
        break;
    }
    case 2: {
        auto *e = static_cast<ParameterEnum *>(p);
        const int code = stored.toInt(&ok);
        // The range is that of uchar: without this test 256 would turn into code 0 in the cast
        // below.
        if (!ok || code < 0 || code > 255) {
            noteUnread(key, text, tr("не код значения"));
            break;
        }
        e->setValue(static_cast<uchar>(code));
        break;
    }
    case 3:
    case 4: {
        auto *t = static_cast<ParameterString *>(p);
        // A text that is too long is refused whole, not shortened to fit.
        if (text.size() > t->maxLength())
            noteUnread(key, text, tr("длиннее %1 знаков").arg(t->maxLength()));
        else
            t->setString(text);
        break;
    }
    case 5:
        takeMoment(static_cast<ParameterTime *>(p), stored.toTime(), tr("не время"));
        break;
    case 6:
        takeMoment(static_cast<ParameterDate *>(p), stored.toDate(), tr("не дата"));
        break;
    case 7:
        takeMoment(static_cast<ParameterDateTime *>(p), stored.toDateTime(), tr("не дата и время"));
        break;
    case 8: {
        QHostAddress address;
        if (text.trimmed().isEmpty() || address.setAddress(text.trimmed()))
            static_cast<ParameterHostAddress *>(p)->setValue(address);
        else
            noteUnread(key, text, tr("не IP-адрес"));
        break;
    }
    case 9:
        // Any text counts as a path here, so this kind leaves no note.
        static_cast<ParameterPath *>(p)->setPath(text);
        break;
    default:
        qWarning() << "Configurator::loadParametr ERROR";
        break;
    }
}

QString ConfiguratorBackendDirect::limitsText(const QString &minimum, const QString &maximum)
{
    return tr("вне пределов %1 … %2").arg(minimum, maximum);
}

// Serves both number kinds through one double, which holds every 32-bit integer exactly, so the
// comparison with integer limits loses nothing. Other kinds get an empty answer.
QString ConfiguratorBackendDirect::numberProblem(const HParameter *p, bool read, double value,
                                                 bool *beyondLimits)
{
    if (beyondLimits)
        *beyondLimits = false;
    // Sets the flag and passes the text through, so a limit check can do both in its return
    // statement.
    auto beyond = [beyondLimits](const QString &text) {
        if (beyondLimits)
            *beyondLimits = true;
        return text;
    };
    if (p->type() == HParameter::TypeDouble) {
        const auto *d = static_cast<const ParameterDouble *>(p);
        // "nan" and "inf" convert without an error, and a NaN would pass both comparisons below,
        // so this test has to come first.
        if (!read || !std::isfinite(value))
            return tr("не число");
        if (value < d->minimum() || value > d->maximum())
            return beyond(limitsText(QString::number(d->minimum()), QString::number(d->maximum())));
    } else if (p->type() == HParameter::TypeInt) {
        const auto *n = static_cast<const ParameterInt *>(p);
        if (!read)
            return tr("не целое число");
        if (value < n->minimum() || value > n->maximum())
            return beyond(limitsText(QString::number(n->minimum()), QString::number(n->maximum())));
    }
    return QString();
}

void ConfiguratorBackendDirect::noteUnread(const QString &key, const QString &text, const QString &why,
                                           bool beyondLimits)
{
    if (writing)
        return;
    // Group and array prefix are recorded now because endGroup() clears both; a note therefore has
    // to be made while its group is open.
    m_unread.append({m_groupHeader, m_keyPrefix + key, text, why, beyondLimits});
    qWarning().noquote() << "VALUE NOT READ" << m_path << m_groupHeader << m_keyPrefix + key << text;
}

// Gives one line for each value, such as "[VIEW] width=abc: " and the reason, and an empty text
// when there are no notes.
QString ConfiguratorBackendDirect::unreadText() const
{
    QStringList lines;
    for (const UnreadValue &v : m_unread)
        lines << QStringLiteral("%1 %2=%3: %4").arg(v.group, v.key, v.text, v.why);
    return lines.join(QLatin1Char('\n'));
}

void ConfiguratorBackendDirect::saveParametrEncrypt(const QString &key, HParameter *p)
{
    Q_UNUSED(key)
    Q_UNUSED(p)
    qWarning() << "Configurator::saveParametrEncrypt ERROR";
}

void ConfiguratorBackendDirect::loadParametrEncrypt(const QString &key, HParameter *p)
{
    Q_UNUSED(key)
    Q_UNUSED(p)
    qWarning() << "Configurator::loadParametrEncrypt ERROR";
}
