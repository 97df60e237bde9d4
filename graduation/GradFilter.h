#pragma once

#include <QString>
#include <QVariantList>

// A filter expression over the graduation records, typed with the words of
// the record list ("НОМЕР > 10 & КОЭФФ_A < 1"), translated into an SQL
// condition. Only the words, operators, connectives and parentheses of the
// grammar reach the condition; every number becomes a placeholder whose value
// is bound in order.
struct GradFilter {
    QString condition;   // over the columns of table_grad, with "?" for each number
    QVariantList values; // qlonglong for an integer, double otherwise
};

// More comparisons than this in one filter are refused (the database limits
// the depth of a condition).
constexpr int kMaxGradFilterComparisons = 100;

// Reads text as comparisons ("operand operator operand") joined by "&", "&&",
// "|", "||" and grouped by parentheses; an operand is a field word (any letter
// case) or a number, whose decimal separator may be a point or a comma. False
// for anything else; *out is then unchanged.
bool translateGradFilter(const QString &text, GradFilter *out);
