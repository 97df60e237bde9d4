#pragma once

// The device pages hand the shell the page class of each page id. The program calls
// registerPages() once, before the first page opens.
namespace NavuHart {

void registerPages();

// One registration a page.
void registerMenuPage();
void registerSearchPage();
void registerInfoPage();
void registerConfigurationPage();
void registerAnyCommandPage();
void registerTrimCurrentPage();
void registerTrimSensorPage();
void registerValuesPage();

} // namespace NavuHart
