#pragma once

#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

// Page 9: the honeycomb menu of the working pages.
namespace NavuHart {

class HButtonHexagon;

class TabHart : public Tab, public MenuPageUpdates {
    Q_OBJECT
public:
    enum { ButtonCount = 7 };

    explicit TabHart(QWidget *parent);

    void buildPage() override;
    // The six device pages' buttons follow; the search button is always enabled.
    void setMenuEnabled(bool on) override;
    HButtonHexagon *button(int index) const { return m_buttons[index]; }

private:
    HButtonHexagon *m_buttons[ButtonCount] = {};
};

} // namespace NavuHart
