#pragma once

#include <QDialog>

class ParameterString;
class PrField;

// Asks for a name of at most maxLength characters; exec() returns 1 when the
// first button ("Выбрать") was pressed, 0 otherwise.
class DialogNamePick : public QDialog {
    Q_OBJECT

public:
    DialogNamePick(const QString &prompt, const QString &name, int maxLength);
    ~DialogNamePick() override;

    QString name() const;
    PrField *field() const { return m_field; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ParameterString *m_name;
    PrField *m_field;
};

class HParameter;

// Edits one parameter; the field writes into it whenever an edit is applied.
// exec() returns 1 for the first button, 0 otherwise.
class DialogParameterEdit : public QDialog {
    Q_OBJECT

public:
    DialogParameterEdit(const QString &prompt, HParameter *p, QWidget *parent = nullptr);

    PrField *field() const { return m_field; }
    HParameter *parameter() const { return m_parameter; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    HParameter *m_parameter;
    PrField *m_field;
};
