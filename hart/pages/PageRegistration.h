#pragma once

// The device pages hand the shell the page class of each page id. The program calls
// registerPages() once, before the first page opens.
namespace NavuHart {

void registerPages();
// Page 12, the configuration.
void registerConfigurationPage();

// One registration a page.
void registerMenuPage();
void registerSearchPage();
void registerInfoPage();
void registerAnyCommandPage();

// One registration a page.
void registerTrimCurrentPage();
void registerTrimSensorPage();
void registerValuesPage();

} // namespace NavuHart
