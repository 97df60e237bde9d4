#pragma once

#include "hart/ui/kit/FieldEditor.h"

#include <QFont>
#include <QList>

// The text editor: a panel docked at the bottom of the screen with the caption,
// a line edit and switchable keyboards (symbols, Russian, Latin, hexadecimal).
namespace NavuHart {

class HButton;
class HButtonSwitch;
class HLineEdit;

class FieldEditorText : public FieldEditor {
    Q_OBJECT
public:
    // Action ids of the keys.
    enum KeyId : uchar {
        KeyCharacter = 0,
        KeyApply = 1,
        KeyBackspace = 2,
        KeyShift = 3,
        KeyCapsLock = 4,
        KeyLeft = 5,
        KeyRight = 6,
    };
    // Keyboard pages, also the ids of their switch buttons.
    enum Page { PageSymbols = 0, PageRussian = 1, PageLatin = 2, PageHex = 3 };

    explicit FieldEditorText(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter) override;
    void focusEditor() override;
    void apply() override;
    void setCase(bool shift, bool capsLock);
    bool validate(const QString &text, QString *message) const;

    HLineEdit *lineEdit() const { return m_lineEdit; }
    HButtonSwitch *pageSwitch() const { return m_pageSwitch; }
    const QList<QWidget *> &pages() const { return m_pages; }
    const QList<HButton *> &characterKeys() const { return m_characterKeys; }
    const QList<HButton *> &specialKeys() const { return m_specialKeys; }
    // The first key of a page (or of the editor for page −1) with that caption.
    HButton *key(int page, const QString &caption) const;
    bool isShift() const { return m_shift; }
    bool isCapsLock() const { return m_capsLock; }
    bool isUpperCase() const { return m_upperCase; }
    bool isHexMode() const { return m_hexMode; }
    const QRect &titleRect() const { return m_titleRect; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onTextEdited();
    void onKeyboardAddSymbol();
    void onKeyboardSpecButtonPressed();
    void onKeyboardSwitched(int key);

private:
    void buildKeyboards();
    void addPage(uchar id, const QString &caption, const QString &characters, const QList<int> &rowLengths,
                 bool letterLayout);
    HButton *makeKey(const QString &caption, QWidget *parent, const QFont &font, uchar id, bool special);
    void insertCaption(HButton *key);

    ParameterPointer m_parameter;
    bool m_shift = false;
    bool m_capsLock = false;
    bool m_upperCase = false;
    QList<QWidget *> m_pages;
    QList<HButton *> m_characterKeys;
    QList<HButton *> m_specialKeys;
    HButtonSwitch *m_pageSwitch = nullptr;
    HLineEdit *m_lineEdit = nullptr;
    QRect m_titleRect;
    QFont m_titleFont;
    QFont m_keyFont;
    QFont m_specialFont;
    bool m_hexMode = false;
};

} // namespace NavuHart
