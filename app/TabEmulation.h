#pragma once

#include "app/TabDisplay.h"

// The live page of the reproduction mode, with the output value selector.
class TabEmulation : public TabDisplay {
    Q_OBJECT

public:
    explicit TabEmulation(QWidget *parent);
};
