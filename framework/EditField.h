#pragma once

#include <QWidget>

class HParameter;
class QDateTimeEdit;
class QHBoxLayout;

// The editor of one parameter: a Qt editor chosen by the parameter's type tag
// and flags, filled from the parameter and writing the edited value back into
// it when an edit is applied (never while it is being filled).
class EditField : public QWidget {
    Q_OBJECT

public:
    // p is not owned and must outlive the field.
    EditField(HParameter *p, QWidget *parent);

    // Fills the editor again from the parameter.
    void refresh();
    // Focuses the editor and selects its whole text.
    void selectAll();
    // Applies an edit that has started and not yet ended.
    void applyPending();

    // The message refusing a typed number outside a field's limits (or a text that is no number).
    static QString refusedText(const QString &typed, const QString &field, const QString &low,
                               const QString &high);

    // The message refusing a typed number with more decimals than a field shows.
    static QString decimalsText(const QString &typed, const QString &field, int decimals);
    // The message refusing a typed text that is no number, in a field without limits.
    static QString notNumberText(const QString &typed, const QString &field);
    // The message refusing a typed text that is no whole number in a whole-number field.
    static QString notWholeText(const QString &typed, const QString &field, const QString &low,
                                const QString &high);

    // The one message refusing `typed` in a field of limits min..max (a limit
    // at ±DBL_MAX or beyond, or not finite, is none) that shows `decimals`
    // decimals (0 or less: whole numbers only): a text that is no number says
    // so, a space inside a number is named, a number outside the limits gets
    // the limits the field has.
    static QString refusalText(const QString &typed, const QString &field, double min, double max,
                               int decimals, bool whole);

    // The message refusing a typed text that is not a host address.
    static QString addressRefusedText(const QString &typed, const QString &field);

    HParameter *parameter() const { return m_parameter; }
    QWidget *editor() const { return m_editor; }
    int builtType() const { return m_builtType; }

public slots:
    void onEdit();
    void onValueChangeStart();
    void onValueChangeFinish();
    // A typed number outside the parameter's range: nothing is applied and the user is told.
    void onValueRefused(const QString &text);
    void onListItemRemove(QString txtData);

signals:
    void changed();
    void signalApply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // A host-address text left unfinished goes back to the address in use, with a message.
    void refuseUnfinishedAddress();
    void createEditor(int type, bool listFlag);
    // A time or date edited outside the parameter's limits: the editor shows the value in use
    // again and the user is told; true when refused.
    template <typename T> bool refuseOutside(QDateTimeEdit *edit, const T &typed, const T &min, const T &max);

    HParameter *m_parameter;
    QHBoxLayout *m_layout;
    QWidget *m_editor = nullptr;
    int m_builtType = -1;
    bool m_editStarted = false;
    bool m_refreshing = true;
};
