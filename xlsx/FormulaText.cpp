#include "xlsx/FormulaText.h"

#include "xlsx/CellReference.h"

#include <QRegularExpression>

#include <functional>

namespace QXlsx {
namespace FormulaText {

namespace {

bool isNameChar(QChar ch)
{
    const ushort u = ch.unicode();
    if (u >= 128)
        return ch.isLetterOrNumber();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '.' || u == '$' || u == '\\' || u == '?';
}

// A sheet prefix seen in a formula: the name, and whether it names a sheet of another workbook.
struct Prefix {
    QString name;
    bool external = false;
};

// Walks a formula; onPrefix may replace a sheet prefix (returns the text to write in place
// of "name!"), onReference may replace a cell reference token.
QString walk(const QString &f,
             const std::function<QString(const Prefix &, const QString &original)> &onPrefix,
             const std::function<QString(const QString &token)> &onReference)
{
    QString out;
    out.reserve(f.size() + 8);
    const int n = f.size();
    int i = 0;
    bool afterBracket = false;
    while (i < n) {
        const QChar ch = f[i];
        if (ch == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (f[j] == QLatin1Char('"')) {
                    if (j + 1 < n && f[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += f.midRef(i, qMin(j + 1, n) - i);
            i = j + 1;
            afterBracket = false;
            continue;
        }
        if (ch == QLatin1Char('[')) {
            int depth = 0;
            int j = i;
            for (; j < n; ++j) {
                if (f[j] == QLatin1Char('['))
                    ++depth;
                else if (f[j] == QLatin1Char(']') && --depth == 0)
                    break;
            }
            out += f.midRef(i, qMin(j + 1, n) - i);
            i = j + 1;
            afterBracket = true;
            continue;
        }
        if (ch == QLatin1Char('\'')) {
            int j = i + 1;
            QString name;
            while (j < n) {
                if (f[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && f[j + 1] == QLatin1Char('\'')) {
                        name += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j];
                ++j;
            }
            const int end = qMin(j + 1, n);
            const QString original = f.mid(i, end - i);
            if (end < n && f[end] == QLatin1Char('!')) {
                Prefix p{name, afterBracket || name.startsWith(QLatin1Char('['))};
                out += onPrefix ? onPrefix(p, original + QLatin1Char('!')) : original + QLatin1Char('!');
                i = end + 1;
            } else {
                out += original;
                i = end;
            }
            afterBracket = false;
            continue;
        }
        if (isNameChar(ch)) {
            int j = i;
            while (j < n && isNameChar(f[j]))
                ++j;
            const QString token = f.mid(i, j - i);
            if (j < n && f[j] == QLatin1Char('!')) {
                Prefix p{token, afterBracket};
                out += onPrefix ? onPrefix(p, token + QLatin1Char('!')) : token + QLatin1Char('!');
                i = j + 1;
            } else if (j < n && f[j] == QLatin1Char('(')) {
                out += token;
                i = j;
            } else {
                out += onReference ? onReference(token) : token;
                i = j;
            }
            afterBracket = false;
            continue;
        }
        out += ch;
        ++i;
        afterBracket = false;
    }
    return out;
}

bool sameSheet(const Prefix &p, const QString &name)
{
    return !p.external && p.name.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

QString shifted(const QString &formula, int rows, int columns)
{
    if (rows == 0 && columns == 0)
        return formula;
    const QRegularExpression ref(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
    return walk(formula, nullptr, [&](const QString &token) {
        const QRegularExpressionMatch m = ref.match(token);
        if (!m.hasMatch())
            return token;
        int column = CellReference::columnNumber(m.captured(2));
        int row = m.captured(4).toInt();
        if (column == 0 || row < 1 || row > CellReference::MaxRow)
            return token;
        if (m.capturedRef(1).isEmpty())
            column += columns;
        if (m.capturedRef(3).isEmpty())
            row += rows;
        if (!CellReference(row, column).isValid())
            return QStringLiteral("#REF!");
        return m.captured(1) + CellReference::columnName(column) + m.captured(3) + QString::number(row);
    });
}

QString renamedSheet(const QString &formula, const QString &oldName, const QString &newName)
{
    return walk(
        formula,
        [&](const Prefix &p, const QString &original) {
            return sameSheet(p, oldName) ? quotedSheetName(newName) + QLatin1Char('!') : original;
        },
        nullptr);
}

QString removedSheet(const QString &formula, const QString &sheetName)
{
    return walk(
        formula,
        [&](const Prefix &p, const QString &original) {
            return sameSheet(p, sheetName) ? QStringLiteral("#REF!") : original;
        },
        nullptr);
}

bool refersToSheet(const QString &formula, const QString &sheetName)
{
    bool found = false;
    walk(
        formula,
        [&](const Prefix &p, const QString &original) {
            found = found || sameSheet(p, sheetName);
            return original;
        },
        nullptr);
    return found;
}

QString quotedSheetName(const QString &name)
{
    const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    const QRegularExpression cellLike(QStringLiteral("^[A-Za-z]{1,3}[0-9]+$|^[Rr][0-9]*[Cc][0-9]*$"));
    if (plain.match(name).hasMatch() && !cellLike.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Whether text holds "_xHHHH_" at position i.
static bool isEscapeAt(const QString &text, int i)
{
    if (i + 7 > text.size() || text[i] != QLatin1Char('_') || text[i + 1] != QLatin1Char('x') ||
        text[i + 6] != QLatin1Char('_'))
        return false;
    for (int k = i + 2; k < i + 6; ++k) {
        const ushort u = text[k].unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

QString decodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        if (isEscapeAt(text, i)) {
            out += QChar(ushort(text.midRef(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

QString encodeEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const ushort u = ch.unicode();
        bool bad = (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
        if (ch.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += ch;
                out += text[++i];
                continue;
            }
            bad = true;
        } else if (ch.isLowSurrogate()) {
            bad = true;
        }
        if (bad)
            out += QStringLiteral("_x") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper() +
                   QLatin1Char('_');
        else if (isEscapeAt(text, i))
            out += QStringLiteral("_x005F_"); // a literal escape-like text stays literal
        else
            out += ch;
    }
    return out;
}

} // namespace FormulaText
} // namespace QXlsx
