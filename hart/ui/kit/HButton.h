#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <QWidget>

class QBoxLayout;

// The configurator's push buttons: an id that tells buttons sharing one slot apart,
// a caption, behaviour flags and an animated face colour for touch feedback.
namespace NavuHart {

class HButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    enum Flag : uchar {
        Checkable = 0x01,
        Toggle = 0x02,
        Checked = 0x04,
        Animating = 0x08,
        InterruptAnimation = 0x10,
        DelayedClick = 0x20,
    };

    explicit HButton(QWidget *parent = nullptr);
    HButton(const QString &text, QWidget *parent = nullptr);
    ~HButton() override;

    const QString &text() const { return m_caption; }
    void setText(const QString &text);
    uchar id() const { return m_id; }
    void setId(uchar id) { m_id = id; }

    bool isCheckable() const { return m_flags & Checkable; }
    void setCheckable(bool on) { setFlag(Checkable, on); }
    bool isToggle() const { return m_flags & Toggle; }
    void setToggle(bool on) { setFlag(Toggle, on); }
    bool isChecked() const { return m_flags & Checked; }
    // A visible button animates from the old face colour to the new one.
    void setChecked(bool on);
    void setCheckedAndClick(bool on);
    bool isAnimating() const { return m_flags & Animating; }
    void setAnimating(bool on) { setFlag(Animating, on); }
    bool interruptsAnimation() const { return m_flags & InterruptAnimation; }
    void setInterruptAnimation(bool on) { setFlag(InterruptAnimation, on); }
    // A delayed button reports its click a short moment after the press, so the
    // press can be seen on a touch screen.
    bool hasDelayedClick() const { return m_flags & DelayedClick; }
    void setDelayedClick(bool on) { setFlag(DelayedClick, on); }

    const QColor &color() const { return m_colour; }
    void setColor(const QColor &colour);

    // A button of an overlay that holds the keyboard (a box's "Ок"): Return, Enter and
    // Space press it, however the focus came to it. Any other button takes Return or
    // Enter only when the user moved the focus to it (a click, an arrow key, Tab) and did
    // not press it since, never when the program placed it there (after a choice, a box,
    // an unlock).
    void setOverlayKeys(bool on) { m_overlayKeys = on; }
    bool overlayKeys() const { return m_overlayKeys; }
    bool focusedByUser() const { return m_focusedByUser; }
    // The arrow-key navigation moves the focus to this widget for the user.
    static void moveFocusForUser(QWidget *widget);

    // Programmatic activation: emits clicked() at once, without feedback.
    void click();
    // Emits clicked() once, a moment later.
    void clickLater();

    virtual const QColor &currentColor() const;
    virtual const QColor &textColor() const;

    QSize sizeHint() const override;

signals:
    void clicked();
    void checkStateChanged(bool checked);
    void stopAnimation();
    void focusSignal();

public slots:
    void onAnimationStop();

protected:
    // Face colour by state: disabled, animating, checked, else idle.
    const QColor &stateColor(const QColor &checked, const QColor &idle) const;
    // The press of a finger, a mouse button, Return or Enter.
    void press();
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void paintPushButton(QPainter &painter, const QRect &rect, bool checkedState);

private:
    void setFlag(uchar flag, bool on);
    void animate(const QColor &from, const QColor &middle, const QColor &to, int duration);

    uchar m_id = 0;
    int m_timer = 0;
    unsigned m_refusalsAtPress = 0;
    QString m_caption;
    QColor m_colour;
    uchar m_flags = 0;
    bool m_overlayKeys = false;
    bool m_focusedByUser = false;
};

// A hexagon menu button with an icon and a caption; only the hexagon takes presses.
class HButtonHexagon : public HButton {
    Q_OBJECT
public:
    explicit HButtonHexagon(const QString &text, QWidget *parent = nullptr);
    HButtonHexagon(const QString &text, QIcon *icon, QWidget *parent = nullptr);

    void setIcon(QIcon *icon);
    void setBaseColor(QColor *colour) { m_base = colour; }
    void setSize(int size);
    int hexagonSize() const { return m_size; }
    const QPolygon &outerPolygon() const { return m_outer; }
    const QPolygon &innerPolygon() const { return m_inner; }
    QRect iconRect() const { return QRect(QPoint(m_iconX1, m_iconY1), QPoint(m_iconX2, m_iconY2)); }
    const QRect &captionRect() const { return m_captionRect; }

    const QColor &currentColor() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QIcon *m_icon = nullptr;
    QColor *m_base;
    int m_iconX1 = 0, m_iconY1 = 0, m_iconX2 = 59, m_iconY2 = 59;
    QRect m_captionRect;
    QPolygon m_outer;
    QPolygon m_inner;
    int m_size = 0;
};

// A push button in the left third with a description text beside it.
class HButtonDescription : public HButton {
    Q_OBJECT
public:
    explicit HButtonDescription(const QString &text, QWidget *parent = nullptr);

    const QString &description() const { return m_description; }
    void setDescription(const QString &text);
    const QRect &buttonRect() const { return m_buttonRect; }
    const QRect &descriptionRect() const { return m_descriptionRect; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_description;
    QRect m_buttonRect;
    QRect m_descriptionRect;
};

// A push button drawn in its checked or unchecked state, as a tab.
class GlobalTabButton : public HButton {
    Q_OBJECT
public:
    GlobalTabButton(uchar id, const QString &text, QWidget *parent = nullptr);
    const QColor &currentColor() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rectangular button showing only an icon.
class HButtonIcon : public HButton {
    Q_OBJECT
public:
    explicit HButtonIcon(QIcon *icon, QWidget *parent = nullptr);

    void setIcon(QIcon *icon);
    void setBaseColor(QColor *colour) { m_base = colour; }
    const QColor &currentColor() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon *m_icon;
    QColor *m_base;
};

// A translucent rounded tile with a backdrop, an icon and a caption.
class HButtonMenu : public HButton {
    Q_OBJECT
public:
    explicit HButtonMenu(const QString &text, QWidget *parent = nullptr);
    HButtonMenu(const QString &text, QIcon *icon, QWidget *parent = nullptr);

    void setIcon(QIcon *icon);
    void setBaseColor(QColor *colour) { m_base = colour; }
    QRect iconRect() const { return QRect(QPoint(m_iconX1, m_iconY1), QPoint(m_iconX2, m_iconY2)); }
    const QRect &captionRect() const { return m_captionRect; }
    const QColor &currentColor() const override;
    const QColor &textColor() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QIcon *m_icon;
    QColor *m_base;
    int m_iconX1 = 0, m_iconY1 = 0, m_iconX2 = -1, m_iconY2 = -1;
    QRect m_captionRect;
};

// A row or column of checkable buttons of which one is selected.
class HButtonSwitch : public QWidget {
    Q_OBJECT
public:
    explicit HButtonSwitch(QWidget *parent = nullptr);
    HButtonSwitch(QWidget *parent, int style, int orientation);

    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    void setLayoutStyle(int style);
    int layoutStyle() const { return m_style; }
    void setButtonFocusMode(int mode) { m_focusMode = mode; }
    void addWidget(QWidget *widget);
    HButton *addButton(uchar id, const QString &text);
    void select(int index);
    void setButtonText(uchar id, const QString &text);
    HButton *button(uchar id) const;
    const QList<HButton *> &buttons() const { return m_buttons; }
    int selectedId() const { return m_selected; }
    const QString &currentText() const;
    QBoxLayout *boxLayout() const { return m_layout; }

signals:
    void switched(int id);

public slots:
    void setEnabled(bool on);

private slots:
    void onButtonClicked();

private:
    int m_selected = -1;
    int m_style = 0;
    int m_orientation = 0;
    int m_focusMode = 0;
    QBoxLayout *m_layout = nullptr;
    QList<HButton *> m_buttons;
};

} // namespace NavuHart
