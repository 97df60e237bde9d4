/*
 * Puts a parameter's editor and, in modes 0 and 1, a name label into one widget, and passes the
 * editor's changes on as its own signal. Without a label the label methods do nothing.
 */
#include "framework/PrField.h"

#include "framework/EditField.h"
#include "framework/HParameter.h"

#include <QBoxLayout>
#include <QLabel>

PrField::PrField(HParameter *p, QWidget *parent, uchar labelMode) : QWidget(parent)
{
    m_editor = new EditField(p, this);
    if (labelMode == 0 || labelMode == 1)
        m_label = new QLabel(p ? p->name() : QString(), this);
    QBoxLayout *layout = nullptr;
    if (labelMode == 0) {
        layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    } else if (labelMode == 1) {
        layout = new QHBoxLayout(this);
        layout->setContentsMargins(5, 5, 5, 5);
        layout->setSpacing(10);
    } else {
        layout = new QHBoxLayout(this);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (m_label)
        layout->addWidget(m_label);
    layout->addWidget(m_editor);
    connect(m_editor, &EditField::changed, this, &PrField::changed);
}

void PrField::refresh()
{
    m_editor->refresh();
}

void PrField::selectAll()
{
    m_editor->selectAll();
}

void PrField::setLabelSuffix(const QString &suffix)
{
    if (!m_label)
        return;
    QString text = m_label->text();
    // With the name "Range", suffix "V" gives "Range, V", and a later "A" cuts at the last comma
    // to give "Range, A". The flag keeps the first call from cutting a comma inside the name
    // itself. A suffix must not contain ", ", since just its last part would be cut.
    if (m_suffixSet) {
        const int cut = text.lastIndexOf(QStringLiteral(", "));
        if (cut >= 0)
            text = text.left(cut);
    }
    m_label->setText(text + QStringLiteral(", ") + suffix);
    m_suffixSet = true;
}

void PrField::setLabelAlignment(Qt::Alignment alignment)
{
    if (m_label)
        m_label->setAlignment(alignment);
}

void PrField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit signalShow();
}
