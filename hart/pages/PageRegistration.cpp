/*
 * Hands TabHandler a factory for each page id. A page widget is constructed when its factory runs,
 * not at registration.
 */
#include "hart/pages/PageRegistration.h"

#include "hart/pages/ModelDevices.h"
#include "hart/pages/TabHart.h"
#include "hart/pages/TabHartAnyCommand.h"
#include "hart/pages/TabHartInfo.h"
#include "hart/pages/TabHartSearch.h"
#include "hart/ui/TabHandler.h"

namespace NavuHart {

void registerPages()
{
    // One line a page, each page's own registration function.
    registerMenuPage();
    registerSearchPage();
    registerInfoPage();
    registerConfigurationPage();
    registerTrimCurrentPage();
    registerTrimSensorPage();
    registerValuesPage();
    registerAnyCommandPage();
}

void registerMenuPage()
{
    TabHandler::setPageFactory(Tab::PageMenu, [](QWidget *parent) { return new TabHart(parent); });
}

void registerSearchPage()
{
    // ModelDevices::create() does nothing while a list is alive, so running this factory again
    // keeps the devices already found. The list is a child of the parent it was first created with
    // and is deleted with it.
    TabHandler::setPageFactory(Tab::PageSearch, [](QWidget *parent) {
        // The found-device list exists before the page that shows it.
        ModelDevices::create(parent);
        return new TabHartSearch(parent);
    });
}

void registerInfoPage()
{
    TabHandler::setPageFactory(Tab::PageInfo, [](QWidget *parent) { return new TabHartInfo(parent); });
}

void registerAnyCommandPage()
{
    TabHandler::setPageFactory(Tab::PageAnyCommand,
                               [](QWidget *parent) { return new TabHartAnyCommand(parent); });
}

} // namespace NavuHart
