#pragma once

#include <QDoubleValidator>

// A QDoubleValidator that accepts '.' and ',' as the decimal separator: a text
// refused with one is tried again with the locale's separator.
class HDoubleValidator : public QDoubleValidator {
    Q_OBJECT

public:
    explicit HDoubleValidator(QObject *parent = nullptr);

    State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
};
