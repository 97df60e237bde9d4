#pragma once

#include <QString>

class QWidget;

namespace NavuHart {

// A number asked in a dialog. The text typed is read once, the way every editor reads
// it: a text that is no number of the field is refused whole, with its reason under the
// question, and asked again; it is never cut into another number.
namespace NumberDialog {

struct Field {
    QString name; // the field a refusal names
    double minimum = 0;
    double maximum = 0;
    int decimals = 0; // 0: whole numbers only
};

// The refusal of `text` for `field`; empty when it is one of the field's numbers, which
// is then in *value.
QString read(const QString &text, const Field &field, double *value);

// Asks until a number of the field is given (true, the number in *value) or the dialog
// is cancelled (false).
bool ask(QWidget *parent, const QString &title, const QString &label, const Field &field, double *value);

} // namespace NumberDialog

} // namespace NavuHart
