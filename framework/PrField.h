#pragma once

#include <QWidget>

class EditField;
class HParameter;
class QLabel;

// A parameter's editor with its name: label mode 0 puts the label above the
// editor, 1 to its left, 2 shows the editor alone.
class PrField : public QWidget {
    Q_OBJECT

public:
    PrField(HParameter *p, QWidget *parent, uchar labelMode);

    void refresh();
    // Appends ", " + suffix to the label; a later call replaces the suffix.
    void setLabelSuffix(const QString &suffix);
    void setLabelAlignment(Qt::Alignment alignment);

    EditField *editor() const { return m_editor; }
    QLabel *label() const { return m_label; }

public slots:
    void selectAll();

signals:
    void changed();
    void signalShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    EditField *m_editor;
    QLabel *m_label = nullptr;
    bool m_suffixSet = false;
};
