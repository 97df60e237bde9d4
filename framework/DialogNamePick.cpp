/*
 * Builds two prompts with one shared layout of label, field and two buttons. They differ in who
 * owns the edited parameter: the name prompt creates its own string parameter, the other works on
 * the caller's. Both buttons end in done(), which on acceptance first pushes pending typing into
 * the parameter and only then closes the dialog.
 */
#include "framework/DialogNamePick.h"

#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/MainWindowHooks.h"
#include "framework/PrField.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {
const QString &emptyName()
{
    // Static, because a reference is returned and must stay valid after the call when there is no
    // GlobalTexts.
    static const QString empty;
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strEmpty : empty;
}

QString text(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->*member : QString::fromUtf8(fallback);
}

// Prompt, field, the two buttons and the spacers of both dialogs.
PrField *buildRows(QDialog *dialog, const QString &prompt, HParameter *p)
{
    dialog->setWindowTitle(MainWindowHooks::windowTitle());
    auto *grid = new QGridLayout(dialog);
    grid->addWidget(new QLabel(prompt, dialog), 0, 0, 1, 3);
    auto *field = new PrField(p, dialog, 2);
    grid->addWidget(field, 1, 0, 1, 3);
    auto *select = new QPushButton(text(&GlobalTexts::strSelect, "Выбрать"), dialog);
    auto *cancel = new QPushButton(text(&GlobalTexts::strCancel, "Отмена"), dialog);
    QObject::connect(select, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    grid->addWidget(select, 2, 0);
    grid->addWidget(cancel, 2, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    // This row takes the spare height, so the rows above stay together at the top.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 3, 0, 1, 3);
    return field;
}
} // namespace

DialogNamePick::DialogNamePick(const QString &prompt, const QString &name, int maxLength) : QDialog(nullptr)
{
    // Room for maxLength wide characters, capped at 65: a limit of 20 gives 20 widths, one of 200
    // gives 65.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('#')) * qMin(maxLength, 65));
    m_name = new ParameterString(emptyName(), uchar(maxLength), 0);
    m_name->setString(name);
    m_field = buildRows(this, prompt, m_name);
}

DialogNamePick::~DialogNamePick()
{
    // The field was built on m_name, so it goes first; left to the base destructor, it would
    // outlive the parameter.
    delete m_field;
    delete m_name;
}

QString DialogNamePick::name() const
{
    return m_name->value();
}

void DialogNamePick::done(int result)
{
    // A name typed but not yet applied counts when the dialog is accepted.
    if (result == QDialog::Accepted)
        m_field->editor()->onValueChangeFinish();
    QDialog::done(result);
}

void DialogNamePick::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_field->selectAll();
}

DialogParameterEdit::DialogParameterEdit(const QString &prompt, HParameter *p, QWidget *parent)
    : QDialog(parent), m_parameter(p)
{
    m_field = buildRows(this, prompt, p);
}

void DialogParameterEdit::done(int result)
{
    // Cancel rolls nothing back here: edits the field has already applied stay in the caller's
    // parameter.
    if (result == QDialog::Accepted)
        m_field->editor()->onValueChangeFinish();
    QDialog::done(result);
}

void DialogParameterEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_field->selectAll();
}
