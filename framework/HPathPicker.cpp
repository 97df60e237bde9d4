/*
 * Lets the user type a path or choose one in a dialog. Both ways end in accept(), which checks the
 * candidate against the mode, stores it and signals the change. A path set by the program skips
 * that check and sends no signal.
 */
#include "framework/HPathPicker.h"

#include "framework/HButton.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>

HPathPicker::HPathPicker(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_button = new HButton(tr("Выбрать..."), this);
    m_button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &HPathPicker::onButtonPressed);
    // Fires on Enter and again on loss of focus; accept() ignores the repeat because the path is
    // then unchanged.
    connect(m_edit, &QLineEdit::editingFinished, this, &HPathPicker::onEditingFinished);
}

void HPathPicker::setPath(const QString &path)
{
    m_path = path;
    m_edit->setText(path);
}

void HPathPicker::selectAll()
{
    m_edit->selectAll();
}

bool HPathPicker::accept(const QString &candidate)
{
    // Empty is also what a cancelled dialog returns, so cancelling keeps the current path.
    if (candidate.isEmpty() || candidate == m_path)
        return false;
    const QFileInfo info(candidate);
    // Mode 0 needs an existing file and mode 1 an existing directory; other modes are not checked.
    if ((m_mode == 0 && !(info.exists() && info.isFile())) ||
        (m_mode == 1 && !(info.exists() && info.isDir())))
        return false;
    // Stored before the signal, so a connected slot already finds the new path.
    m_path = candidate;
    m_edit->setText(candidate);
    emit signalChanged();
    return true;
}

void HPathPicker::onButtonPressed()
{
    // Stays empty for a mode other than 0 or 1, and accept() then does nothing.
    QString result;
    if (m_mode == 0)
        result = QFileDialog::getOpenFileName(nullptr, tr("Выбор файла..."), m_edit->text(), m_filter,
                                              nullptr, QFileDialog::DontUseNativeDialog);
    else if (m_mode == 1)
        result = QFileDialog::getExistingDirectory(nullptr, tr("Выбор директории..."), m_edit->text(),
                                                   QFileDialog::ShowDirsOnly);
    accept(result);
}

void HPathPicker::onEditingFinished()
{
    accept(m_edit->text());
}
