#pragma once

#include <QFont>
#include <QLineEdit>
#include <QSize>
#include <QWidget>

class HDoubleValidator;

// The in-place editor of an editable DisplayVrValue.
class DisplayVrValueEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DisplayVrValueEdit(QWidget *parent);

    // On: shows the editor focused with its text selected; off hides it.
    // `value` is the value the pre-filled text shows; Return without a change
    // gives it back unchanged (nothing for NaN).
    void setActive(bool on, double value = 0);
    bool isActive() const { return m_active; }
    // Reads the text (either decimal separator) and emits signalValueChanged; a
    // text that is no number is refused with a message and nothing is emitted.
    void apply();

signals:
    void signalValueChanged(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_active = false;
    double m_original = 0;
    HDoubleValidator *m_validator;
};

// A large framed value with a caption bar; a click is reported to the page and,
// when editable, opens the in-place editor over the value.
class DisplayVrValue : public QWidget {
    Q_OBJECT

public:
    DisplayVrValue(const QString &caption, int id, QWidget *parent);

    int id() const { return m_id; }
    double value() const { return m_value; }
    // Stores and repaints; no signal.
    void setValue(double v);
    void setUnits(const QString &units) { m_units = units; }
    const QString &units() const { return m_units; }
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
    // Switching it on makes the stored value 10.0 (no repaint, no signal).
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    QSize sizeHint() const override { return m_sizeHint; }
    // The shown value text: "-" for NaN, else 7 decimals trimmed and the units.
    QString valueText() const;
    DisplayVrValueEdit *editor() const { return m_editor; }
    QRect valueArea() const;

public slots:
    void onValueChanged(double value);

signals:
    void signalValueChanged(double value);
    void signalClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_id;
    double m_value;
    int m_headerHeight;
    QString m_caption;
    QString m_units;
    bool m_editable = false;
    QSize m_sizeHint;
    QFont m_valueFont;
    DisplayVrValueEdit *m_editor;
};
