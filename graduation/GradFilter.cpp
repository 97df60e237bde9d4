/*
 * Turns a typed filter into an SQL condition and the values to bind to its placeholders. The text
 * is first cut into tokens that already carry their SQL spelling; a recursive-descent parser then
 * checks their order and joins the spellings as it goes. Typed numbers travel apart from the
 * condition, as values. The result is handed over only once the whole input is accepted, so a
 * failure at either stage leaves the caller's filter as it was.
 */
#include "graduation/GradFilter.h"

#include <QVector>

namespace {

enum class Kind { Field, Number, Compare, Connective, Open, Close };

struct Token {
    Kind kind;
    QString sql;    // the text the token stands for in the condition
    QVariant value; // a number's value
};

struct Word {
    const char *word;
    const char *column;
};

// The field words; the coefficient words come with a Cyrillic and a Latin last
// letter and in Latin.
const Word kFields[] = {
    {"НОМЕР", "`serial`"},   {"МАКС_ОТКЛ", "`maxDelta`"}, {"КОЭФФ_А", "`coeffA`"}, {"КОЭФФ_A", "`coeffA`"},
    {"COEFF_A", "`coeffA`"}, {"КОЭФФ_В", "`coeffB`"},     {"КОЭФФ_B", "`coeffB`"}, {"COEFF_B", "`coeffB`"},
    {"КОЭФФ_С", "`coeffC`"}, {"КОЭФФ_C", "`coeffC`"},     {"COEFF_C", "`coeffC`"},
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads from left to right and gives up at the first character or word it cannot place; tokens
// found before that stay in *tokens, so the caller must drop them on failure.
bool tokenize(const QString &text, QVector<Token> *tokens)
{
    int i = 0;
    const int n = text.size();
    auto startsWith = [&](const char *s) { return text.midRef(i).startsWith(QLatin1String(s)); };
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        bool matched = false;
        // The two-character operators are tried first; otherwise "<=" would be read as "<"
        // followed by "=".
        for (const char *op : {"<=", ">=", "!=", "<", ">", "="}) {
            if (startsWith(op)) {
                tokens->append({Kind::Compare, QLatin1String(op), {}});
                i += int(qstrlen(op));
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        for (const char *op : {"&&", "||", "&", "|"}) {
            if (startsWith(op)) {
                tokens->append(
                    {Kind::Connective, op[0] == '&' ? QStringLiteral(" AND ") : QStringLiteral(" OR "), {}});
                i += int(qstrlen(op));
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tokens->append({c == QLatin1Char('(') ? Kind::Open : Kind::Close, QString(c), {}});
            ++i;
            continue;
        }
        // A minus is a sign only directly before a digit. There is no subtraction: "5-3" gives the
        // numbers 5 and -3, which the parser refuses.
        if (isDigit(c) || (c == QLatin1Char('-') && i + 1 < n && isDigit(text.at(i + 1)))) {
            QString number;
            if (c == QLatin1Char('-'))
                number += text.at(i++);
            while (i < n && isDigit(text.at(i)))
                number += text.at(i++);
            bool integer = true;
            if (i + 1 < n && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(',')) &&
                isDigit(text.at(i + 1))) {
                integer = false;
                number += QLatin1Char('.');
                ++i;
                while (i < n && isDigit(text.at(i)))
                    number += text.at(i++);
            }
            // An exponent makes the number a double, so "1e3" is bound as 1000.0; "12e" without
            // digits is refused.
            if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
                    ++j;
                if (j >= n || !isDigit(text.at(j)))
                    return false;
                integer = false;
                number += text.midRef(i, j - i);
                i = j;
                while (i < n && isDigit(text.at(i)))
                    number += text.at(i++);
            }
            // A number runs straight into a word: "12abc" is no number.
            if (i < n && isWordChar(text.at(i)))
                return false;
            bool ok = false;
            QVariant value;
            if (integer) {
                const qlonglong v = number.toLongLong(&ok);
                value = v;
            }
            // Taken for a fraction or an exponent, and also for an integer beyond 64 bits:
            // 9223372036854775808 fails toLongLong and is bound as a double.
            if (!ok) {
                const double v = number.toDouble(&ok);
                if (!ok)
                    return false;
                value = v;
            }
            tokens->append({Kind::Number, QStringLiteral("?"), value});
            continue;
        }
        if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            // The whole run of word characters must match, so "НОМЕР1" is not taken for "НОМЕР".
            const QString word = text.mid(i, j - i);
            const Word *found = nullptr;
            for (const Word &w : kFields)
                if (word.compare(QString::fromUtf8(w.word), Qt::CaseInsensitive) == 0) {
                    found = &w;
                    break;
                }
            if (!found)
                return false;
            tokens->append({Kind::Field, QLatin1String(found->column), {}});
            i = j;
            continue;
        }
        return false;
    }
    return true;
}

// expression := term { connective term }
// term       := "(" expression ")" | operand compare operand
class Parser {
public:
    explicit Parser(const QVector<Token> &tokens) : m_tokens(tokens) {}

    bool parse(GradFilter *out)
    {
        // Leftover tokens fail the parse, such as the bracket that ends "НОМЕР>1)".
        if (!expression() || m_pos != m_tokens.size())
            return false;
        out->condition = m_sql;
        out->values = m_values;
        return true;
    }

private:
    const Token *peek() const { return m_pos < m_tokens.size() ? &m_tokens.at(m_pos) : nullptr; }

    // Needs a current token, which callers check with peek(). Text and value are appended in one
    // step, so the nth "?" belongs to the nth value: "НОМЕР > 10 & КОЭФФ_A < 1" gives "`serial`>?
    // AND `coeffA`<?" with 10 and 1.
    void take()
    {
        const Token &t = m_tokens.at(m_pos++);
        m_sql += t.sql;
        if (t.kind == Kind::Number)
            m_values.append(t.value);
    }

    // Connectives are joined flat, in typed order; precedence is left to SQL, where AND binds
    // tighter than OR unless brackets group otherwise.
    bool expression()
    {
        if (!term())
            return false;
        while (peek() && peek()->kind == Kind::Connective) {
            take();
            if (!term())
                return false;
        }
        return true;
    }

    bool operand()
    {
        const Token *t = peek();
        if (!t || (t->kind != Kind::Field && t->kind != Kind::Number))
            return false;
        take();
        return true;
    }

    bool term()
    {
        const Token *t = peek();
        if (!t)
            return false;
        if (t->kind == Kind::Open) {
            // Bounds the recursion between term() and expression(): a 33rd bracket open at once is
            // refused. Closed groups are subtracted again, so groups side by side do not add up.
            if (++m_depth > 32)
                return false;
            take();
            if (!expression())
                return false;
            if (!peek() || peek()->kind != Kind::Close)
                return false;
            take();
            --m_depth;
            return true;
        }
        if (!operand())
            return false;
        if (!peek() || peek()->kind != Kind::Compare)
            return false;
        // Counted over the whole filter, inside and outside brackets, and not reset per group.
        if (++m_comparisons > kMaxGradFilterComparisons)
            return false;
        take();
        return operand();
    }

    // Held by reference: the token vector must outlive the parser.
    const QVector<Token> &m_tokens;
    int m_pos = 0;
    int m_depth = 0;
    int m_comparisons = 0;
    QString m_sql;
    QVariantList m_values;
};

} // namespace

bool translateGradFilter(const QString &text, GradFilter *out)
{
    QVector<Token> tokens;
    // Blank text yields no tokens and is refused rather than turned into an empty condition.
    if (!tokenize(text, &tokens) || tokens.isEmpty())
        return false;
    return Parser(tokens).parse(out);
}
