/*
 * Stacks id-carrying buttons under a label and ends the dialog with the id of the one clicked, so
 * one slot serves every button.
 */
#include "framework/HButtonDialog.h"

#include "framework/HButton.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

HButtonDialog::HButtonDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(tr("АРМ НАВУ-7700"));
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_box = new QDialogButtonBox(Qt::Vertical, this);
    layout->addWidget(m_label);
    layout->addWidget(m_box);
}

void HButtonDialog::setText(const QString &text)
{
    m_label->setText(text);
}

void HButtonDialog::addButton(const QString &text, uchar id)
{
    auto *button = new HButton(text, id, this);
    // Asked before the insertion, as the box is never empty after it.
    const bool first = m_box->buttons().isEmpty();
    m_box->addButton(button, QDialogButtonBox::AcceptRole);
    if (first) {
        button->setDefault(true);
        button->setAutoDefault(true);
    } else {
        button->setAutoDefault(false);
    }
    connect(button, &QPushButton::clicked, this, &HButtonDialog::onButtonPressed);
}

void HButtonDialog::onButtonPressed()
{
    // The id becomes the result of exec(), so a button with id 0 reads the same as a closed
    // dialog.
    if (auto *button = qobject_cast<HButton *>(sender()))
        done(button->id());
}
