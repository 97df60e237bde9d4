#include "hart/ui/kit/NumberDialog.h"

#include "framework/EditField.h"
#include "framework/TypedNumber.h"
#include "framework/ValueText.h"

#include <QInputDialog>

namespace NavuHart {

namespace NumberDialog {

QString read(const QString &text, const Field &field, double *value)
{
    const TypedNumber typed = TypedNumber::read(text);
    const bool whole = field.decimals <= 0;
    const QString low = editNumberText(field.minimum, field.decimals);
    const QString high = editNumberText(field.maximum, field.decimals);
    if (!typed.number || (whole && !typed.whole()))
        return whole ? ::EditField::notWholeText(text, field.name, low, high)
                     : ::EditField::refusedText(text, field.name, low, high);
    if (typed.decimals > field.decimals)
        return ::EditField::decimalsText(text, field.name, field.decimals);
    if (typed.value < field.minimum || typed.value > field.maximum)
        return whole ? ::EditField::notWholeText(text, field.name, low, high)
                     : ::EditField::refusedText(text, field.name, low, high);
    *value = typed.value;
    return QString();
}

bool ask(QWidget *parent, const QString &title, const QString &label, const Field &field, double *value)
{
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
