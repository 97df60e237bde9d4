/*
 * Finds and rewrites references inside formula text without evaluating it, and codes the _xHHHH_
 * escapes of strings. tokenize() splits a formula into pieces whose texts joined give it back, so
 * what is not rewritten comes out character for character. shifted() and the functions that look
 * for one sheet name go through walk(), which handles tokens one at a time; insertedRows() and
 * lastRow() use forEachReference(), which sees both ends of a range together. Cheap character
 * scans come first and spare many formulas the tokenizing.
 */
#include "xlsx/FormulaText.h"

#include "xlsx/CellReference.h"

#include <QRegularExpression>
#include <QVector>

#include <functional>

namespace QXlsx {
namespace FormulaText {

namespace {

// The dollar sign counts as a name character, so "$B$3" stays one token. So does a number such as
// 1.5; whether a token is an address is decided later.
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

// One token of a formula: verbatim text (strings, brackets, operators, function names),
// a sheet prefix ("name!") or a name that may be a cell reference.
struct Token {
    enum Kind { Text, SheetPrefix, Name };
    Kind kind = Text;
    QString text;
    Prefix prefix;
};

QVector<Token> tokenize(const QString &f)
{
    QVector<Token> out;
    // Neighbouring verbatim pieces become one token. A range shows as two names with a Text token
    // of exactly ":" between them, which is what forEachReference() looks for.
    auto text = [&out](const QString &t) {
        if (!out.isEmpty() && out.last().kind == Token::Text)
            out.last().text += t;
        else
            out.append({Token::Text, t, {}});
    };
    const int n = f.size();
    int i = 0;
    bool afterBracket = false;
    while (i < n) {
        const QChar ch = f[i];
        if (ch == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (f[j] == QLatin1Char('"')) {
                    // A doubled quote is a literal quote and not the end of the string; without
                    // the skip, the rest of the string could be taken for references.
                    if (j + 1 < n && f[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed string runs to the end of the formula: j is then n, and qMin keeps the
            // length within the text.
            text(f.mid(i, qMin(j + 1, n) - i));
            i = j + 1;
            afterBracket = false;
            continue;
        }
        if (ch == QLatin1Char('[')) {
            // Counting the depth takes nested brackets such as Table1[[#All],[Q1]] as one piece,
            // so that a column title like Q1 is not mistaken for a cell.
            int depth = 0;
            int j = i;
            for (; j < n; ++j) {
                if (f[j] == QLatin1Char('['))
                    ++depth;
                else if (f[j] == QLatin1Char(']') && --depth == 0)
                    break;
            }
            text(f.mid(i, qMin(j + 1, n) - i));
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
                // A prefix is external when it follows a bracket, as in [1]'My sheet'!A1, or when
                // the bracket opens the quoted name, as in '[Book.xlsx]Data'!A1. The name has its
                // doubled apostrophes undone for comparing; the token's text stays as written.
                out.append({Token::SheetPrefix,
                            original + QLatin1Char('!'),
                            {name, afterBracket || name.startsWith(QLatin1Char('['))}});
                i = end + 1;
            } else {
                text(original);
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
                out.append({Token::SheetPrefix, token + QLatin1Char('!'), {token, afterBracket}});
                i = j + 1;
            } else if (j < n && f[j] == QLatin1Char('(')) {
                // A name before "(" is a function, which keeps LOG10( from being taken for the
                // cell LOG10.
                text(token);
                i = j;
            } else {
                out.append({Token::Name, token, {}});
                i = j;
            }
            afterBracket = false;
            continue;
        }
        text(QString(ch));
        ++i;
        afterBracket = false;
    }
    return out;
}

// Walks a formula; onPrefix may replace a sheet prefix (returns the text to write in place
// of "name!"), onReference may replace a cell reference token.
QString walk(const QString &f,
             const std::function<QString(const Prefix &, const QString &original)> &onPrefix,
             const std::function<QString(const QString &token)> &onReference)
{
    QString out;
    out.reserve(f.size() + 8);
    for (const Token &t : tokenize(f)) {
        // An empty callback leaves its tokens as written; callers pass nullptr for the kind they
        // do not change.
        if (t.kind == Token::SheetPrefix)
            out += onPrefix ? onPrefix(t.prefix, t.text) : t.text;
        else if (t.kind == Token::Name)
            out += onReference ? onReference(t.text) : t.text;
        else
            out += t.text;
    }
    return out;
}

// A reference part: a cell ("$B$3"), a whole row ("$3") or a whole column ("B").
struct RefPart {
    bool valid = false;
    bool columnAnchor = false;
    bool rowAnchor = false;
    int column = 0; // 0 for a whole row
    int row = 0;    // 0 for a whole column
};

// Without letters the first "$" belongs to the row, so "$3" is an anchored row, while "$B$3" sets
// both anchors. More than three letters or seven digits make the part invalid. A short word such
// as TAX passes as a whole column, so a caller must not take a lone column for a reference.
RefPart parsePart(const QString &t)
{
    RefPart p;
    int i = 0;
    const int n = t.size();
    bool firstAnchor = false;
    if (i < n && t[i] == QLatin1Char('$')) {
        firstAnchor = true;
        ++i;
    }
    const int letters = i;
    while (i < n && i - letters < 4 && t[i].unicode() < 128 && t[i].isLetter())
        ++i;
    if (i > letters) {
        p.column = CellReference::columnNumber(t.mid(letters, i - letters));
        if (p.column == 0)
            return p;
        p.columnAnchor = firstAnchor;
        if (i < n && t[i] == QLatin1Char('$')) {
            p.rowAnchor = true;
            ++i;
        }
    } else {
        p.rowAnchor = firstAnchor;
    }
    const int digits = i;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
        ++i;
    if (i != n || i - digits > 7)
        return p;
    if (i > digits) {
        p.row = t.midRef(digits).toInt();
        if (p.row < 1 || p.row > CellReference::MaxRow)
            return p;
    } else if (p.rowAnchor) {
        return p; // "$B$" is nothing
    }
    p.valid = p.row > 0 || p.column > 0;
    return p;
}

QString partText(const RefPart &p)
{
    QString out;
    if (p.column > 0)
        out += (p.columnAnchor ? QStringLiteral("$") : QString()) + CellReference::columnName(p.column);
    if (p.row > 0)
        out += (p.rowAnchor ? QStringLiteral("$") : QString()) + QString::number(p.row);
    return out;
}

// A prefix stands directly before its name. A name without one refers to the sheet the formula is
// on, and ownSheet tells whether that is the sheet asked about.
bool targetsSheet(const QVector<Token> &tokens, int nameIndex, const QString &sheetName, bool ownSheet)
{
    if (nameIndex > 0 && tokens[nameIndex - 1].kind == Token::SheetPrefix) {
        const Prefix &p = tokens[nameIndex - 1].prefix;
        return !p.external && p.name.compare(sheetName, Qt::CaseInsensitive) == 0;
    }
    return ownSheet;
}

// Calls f(first, last, firstIndex, lastIndex) for each reference to the sheet: a single part gives
// last = first and lastIndex = firstIndex; a range "a:b" gives both ends.
template <typename F>
void forEachReference(const QVector<Token> &tokens, const QString &sheetName, bool ownSheet, F f)
{
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Name)
            continue;
        const RefPart first = parsePart(tokens[i].text);
        if (!first.valid)
            continue;
        const bool range = i + 2 < tokens.size() && tokens[i + 1].kind == Token::Text &&
                           tokens[i + 1].text == QLatin1String(":") && tokens[i + 2].kind == Token::Name;
        const RefPart last = range ? parsePart(tokens[i + 2].text) : RefPart();
        // Both ends must have the same shape: two cells, two whole rows or two whole columns. The
        // prefix is looked for before the first end only and holds for both, as in Data!A1:B3.
        if (range && last.valid && (first.row > 0) == (last.row > 0) &&
            (first.column > 0) == (last.column > 0)) {
            if (targetsSheet(tokens, i, sheetName, ownSheet))
                f(first, last, i, i + 2);
            // Skips the colon and the second end, which would otherwise be reported again as a
            // cell without a prefix.
            i += 2;
            continue;
        }
        // Alone, only a full cell counts: 10 parses as a row and TAX as a column, but here they
        // are a number and a name.
        if (first.row > 0 && first.column > 0 && targetsSheet(tokens, i, sheetName, ownSheet))
            f(first, first, i, i);
    }
}

QString joined(const QVector<Token> &tokens)
{
    QString out;
    for (const Token &t : tokens)
        out += t.text;
    return out;
}

bool sameSheet(const Prefix &p, const QString &name)
{
    return !p.external && p.name.compare(name, Qt::CaseInsensitive) == 0;
}

// A sheet prefix always ends with "!".
bool mayNameSheet(const QString &f)
{
    return f.contains(QLatin1Char('!'));
}

bool isAsciiLetter(ushort u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isDigit(ushort u)
{
    return u >= '0' && u <= '9';
}

// Whether the formula may hold a cell reference (a letter, maybe "$", then a digit) or, with
// rowRanges, a range of whole rows (a digit before ":"). Most formulas of a template hold neither
// and need no tokenizing.
bool mayReferToRows(const QString &f, bool rowRanges)
{
    const QChar *d = f.constData();
    const int n = f.size();
    for (int i = 0; i + 1 < n; ++i) {
        const ushort u = d[i].unicode();
        if (isAsciiLetter(u)) {
            const ushort next = d[i + 1].unicode();
            // This may say yes too often, as for a sheet named Data1 or text in a string. That
            // costs only a needless tokenizing, whereas a wrong no would leave a reference
            // unadjusted.
            if (isDigit(next) || (next == '$' && i + 2 < n && isDigit(d[i + 2].unicode())))
                return true;
        } else if (rowRanges && isDigit(u) && d[i + 1] == QLatin1Char(':')) {
            return true;
        }
    }
    return false;
}

} // namespace

// Moves the parts without "$", as when a formula is copied to another cell: by 2 rows and 1
// column, B3 becomes C5 and B$3 becomes C$3. The callback is not told the prefix, so references to
// other sheets shift as well.
QString shifted(const QString &formula, int rows, int columns)
{
    if ((rows == 0 && columns == 0) || !mayReferToRows(formula, false))
        return formula;
    static const QRegularExpression ref(QStringLiteral("^(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})$"));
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
        // A reference pushed off the sheet, such as A1 moved up by one row, has no address left.
        if (!CellReference(row, column).isValid())
            return QStringLiteral("#REF!");
        return m.captured(1) + CellReference::columnName(column) + m.captured(3) + QString::number(row);
    });
}

QString renamedSheet(const QString &formula, const QString &oldName, const QString &newName)
{
    if (!mayNameSheet(formula))
        return formula;
    return walk(
        formula,
        [&](const Prefix &p, const QString &original) {
            // The new name gets quotes only if it needs them, whatever the old one had. A sheet of
            // the same name in another workbook keeps its prefix.
            return sameSheet(p, oldName) ? quotedSheetName(newName) + QLatin1Char('!') : original;
        },
        nullptr);
}

QString removedSheet(const QString &formula, const QString &sheetName)
{
    if (!mayNameSheet(formula))
        return formula;
    return walk(
        formula,
        [&](const Prefix &p, const QString &original) {
            // Only the prefix is replaced and the address after it stays, so Data!A1 becomes
            // #REF!A1.
            return sameSheet(p, sheetName) ? QStringLiteral("#REF!") : original;
        },
        nullptr);
}

bool refersToSheet(const QString &formula, const QString &sheetName)
{
    if (!mayNameSheet(formula))
        return false;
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

// Adjusts references for count rows inserted below row. With row 5 and count 2, A6 becomes A8,
// A3:A6 grows to A3:A8 and A1:A5 stays. Anchored rows move too, as "$" matters only in copying,
// and partText() writes it back.
QString insertedRows(const QString &formula, const QString &sheetName, bool ownSheet, int row, int count)
{
    if (count <= 0 || !mayReferToRows(formula, true))
        return formula;
    QVector<Token> tokens = tokenize(formula);
    bool changed = false;
    // The tokens are edited while forEachReference() walks them by index, so this callback may
    // change texts but must not add or remove tokens. That is why the rest of a lost range is
    // blanked and not erased.
    forEachReference(tokens, sheetName, ownSheet, [&](RefPart first, RefPart last, int fi, int li) {
        if (first.row == 0)
            return; // whole columns reach every row
        const bool moves = first.row > row;
        const bool grows = !moves && last.row > row;
        if (!moves && !grows)
            return;
        if (moves)
            first.row += count;
        last.row += count;
        if (first.row > CellReference::MaxRow) {
            tokens[fi].text = QStringLiteral("#REF!");
            if (li != fi) {
                tokens[fi + 1].text.clear();
                tokens[li].text.clear();
            }
        } else {
            // A range that still starts on the sheet is cut at the last row instead of being lost.
            last.row = qMin(last.row, CellReference::MaxRow);
            tokens[fi].text = partText(first);
            if (li != fi)
                tokens[li].text = partText(last);
        }
        changed = true;
    });
    return changed ? joined(tokens) : formula;
}

// Gives the highest row the formula names on the sheet: 10 for A1:B10, and 0 when there is none or
// only whole columns such as A:A.
int lastRow(const QString &formula, const QString &sheetName, bool ownSheet)
{
    int result = 0;
    if (!mayReferToRows(formula, true))
        return result;
    forEachReference(tokenize(formula), sheetName, ownSheet,
                     [&](const RefPart &first, const RefPart &last, int, int) {
                         result = qMax(result, first.row == 0 ? 0 : qMax(first.row, last.row));
                     });
    return result;
}

bool refersToOtherSheets(const QString &formula)
{
    if (!mayNameSheet(formula))
        return false;
    for (const Token &t : tokenize(formula)) {
        // Any prefix counts, even one that names the formula's own sheet. An exclamation mark
        // inside a string passes the quick scan but is a Text token here.
        if (t.kind == Token::SheetPrefix)
            return true;
    }
    return false;
}

QString quotedSheetName(const QString &name)
{
    const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    // Names that look like a cell in A1 or R1C1 style, such as AB12 or RC, need quotes, or they
    // could be read as addresses.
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
    // Most texts hold no escape: a plain loop tells at once.
    const QChar *d = text.constData();
    const int n = text.size();
    bool escapes = false;
    for (int i = 0; i + 1 < n && !escapes; ++i)
        escapes = d[i] == QLatin1Char('_') && d[i + 1] == QLatin1Char('x');
    if (!escapes)
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        if (isEscapeAt(text, i)) {
            // A decoded character is not looked at again: _x005F_x000D_ gives "_" and then the
            // plain text "x000D_", so a literal _x000D_ comes back whole.
            out += QChar(ushort(text.midRef(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Prepares text for decodeEscapes() to restore. Where the text itself looks like an escape, only
// its first underscore is replaced: _x000D_ becomes _x005F_x000D_.
QString encodeEscapes(const QString &text)
{
    bool plain = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        // A coarse test: an underscore or a character from 0xD800 up only sends the text to the
        // full check below, which may still copy it unchanged.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u >= 0xD800 || u == '_') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const ushort u = ch.unicode();
        bool bad = (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
        // A proper surrogate pair is copied whole. A lone half is not a character XML can hold, so
        // it is escaped like the control characters.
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
        // The code is padded to four hex digits, so 0x0B gives _x000B_. toUpper() covers the
        // digits alone, as isEscapeAt() accepts only a small "x".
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
