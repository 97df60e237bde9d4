#pragma once

#include <QWidget>

class QLineEdit;
class HButton;

// A path in a line edit with a "Выбрать..." button. Mode 0 accepts only an
// existing file, mode 1 only an existing directory, other modes any text.
class HPathPicker : public QWidget {
    Q_OBJECT

public:
    explicit HPathPicker(QWidget *parent = nullptr);

    // Stores and shows the path; no signal.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    void setMode(uchar mode) { m_mode = mode; }
    uchar mode() const { return m_mode; }
    void setFilter(const QString &filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    void selectAll();
    QLineEdit *lineEdit() const { return m_edit; }

public slots:
    void onButtonPressed();
    void onEditingFinished();

signals:
    void signalChanged();

private:
    // Takes candidate as the path when the mode allows it; true when taken.
    bool accept(const QString &candidate);

    uchar m_mode = 1;
    QLineEdit *m_edit;
    HButton *m_button;
    QString m_path;
    QString m_filter;
};
