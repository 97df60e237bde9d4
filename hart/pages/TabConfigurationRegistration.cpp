/*
 * Registers the factory that builds the configuration page, so the page object is created on
 * demand under the given parent.
 */
#include "hart/pages/PageRegistration.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/TabHandler.h"

namespace NavuHart {

void registerConfigurationPage()
{
    TabHandler::setPageFactory(Tab::PageConfiguration,
                               [](QWidget *parent) -> Tab * { return new TabHartConfiguration(parent); });
}

} // namespace NavuHart
