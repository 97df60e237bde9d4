/*
 * Asks for a number in a text dialog and repeats the question, with the reason under the label,
 * until the text is accepted or the user cancels.
 */
#include "hart/ui/kit/NumberDialog.h"

#include "framework/EditField.h"
#include "framework/TypedNumber.h"
#include "framework/ValueText.h"

#include <QInputDialog>

#include <algorithm>

namespace NavuHart {

namespace NumberDialog {

// An empty result means accepted, and only then is value written; after a refusal or a cancel the
// caller's number is untouched.
QString read(const QString &text, const Field &field, double *value)
{
    const TypedNumber typed = TypedNumber::read(text);
    const bool whole = field.decimals <= 0;
    if (!typed.number || (whole && !typed.whole()) || typed.decimals > std::max(field.decimals, 0) ||
        typed.value < field.minimum || typed.value > field.maximum)
        return ::EditField::refusalText(text, field.name, field.minimum, field.maximum, field.decimals,
                                        whole);
    *value = typed.value;
    return QString();
}

bool ask(QWidget *parent, const QString &title, const QString &label, const Field &field, double *value)
{
    // One dialog serves all rounds, so a refused text stays in the edit to be corrected.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QStringLiteral("0"));
    QString refusal;
    for (;;) {
        dialog.setLabelText(refusal.isEmpty() ? label : label + QLatin1Char('\n') + refusal);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        refusal = read(dialog.textValue(), field, value);
        if (refusal.isEmpty())
            return true;
    }
}

} // namespace NumberDialog

} // namespace NavuHart
